// The settings list: one row per area the user may open, with its badge, then the
// privacy card.
import { Link } from "@tanstack/react-router";
import { useState } from "react";
import { SITE_URL } from "@/base/constants";
import { switchOffTelemetry, telemetryEnabled } from "@/base/telemetry";
import { PageHeader } from "@/page/page-header";
import { useFrame } from "@/page/frame-context";
import { parseJsonObject, useMetaValues } from "@/page/meta";
import { Badge, Card, CardContent, CardDescription, CardHeader, CardTitle, localeForPack, Switch } from "@/kit";
import { ChevronRightIcon } from "@/kit/icons";
import { AreaIcon } from "./area-icons";
import { useSettingsAreas } from "./use-settings-areas";

const TERMS_META = "terms.accepted";

/** The day the terms were accepted ("18 December 2026", this device's day); null when absent or unreadable. */
function acceptedDay(text: string | null | undefined, locale: string): string | null {
  const at = parseJsonObject(text)?.at;
  if (typeof at !== "string") return null;
  const time = Date.parse(at);
  if (!Number.isFinite(time)) return null;
  return new Intl.DateTimeFormat(locale, { day: "numeric", month: "long", year: "numeric" }).format(time);
}

function PrivacyCard() {
  const frame = useFrame();
  const terms = useMetaValues([TERMS_META], !!frame.status?.company && frame.offers("getMeta"))[TERMS_META];
  const day = acceptedDay(terms, localeForPack(frame.packId));
  return (
    <Card size="sm" data-card="privacy">
      <CardHeader>
        <CardTitle>Privacy</CardTitle>
        {day && <CardDescription>You agreed on {day}.</CardDescription>}
      </CardHeader>
      <CardContent className="flex flex-wrap gap-4 text-sm">
        <a className="underline underline-offset-2" href={`${SITE_URL}/legal/privacy`} target="_blank" rel="noreferrer">
          Privacy policy
        </a>
        <a className="underline underline-offset-2" href={`${SITE_URL}/legal/terms`} target="_blank" rel="noreferrer">
          Terms of use
        </a>
      </CardContent>
      <UsageCountsSwitch />
    </Card>
  );
}

// Switching off is final on this device: every window stops and the counts kept
// here are deleted.
function UsageCountsSwitch() {
  const [on, setOn] = useState(telemetryEnabled);
  return (
    <CardContent className="flex items-center justify-between gap-4 text-sm">
      <span id="usage-counts">Send anonymous usage counts</span>
      <Switch
        aria-labelledby="usage-counts"
        checked={on}
        disabled={!on}
        onCheckedChange={(next) => {
          if (next) return;
          switchOffTelemetry();
          setOn(false);
        }}
      />
    </CardContent>
  );
}

export function SettingsIndexPage() {
  const { areas, badges } = useSettingsAreas();
  return (
    <section className="mx-auto max-w-3xl p-6">
      <PageHeader title="Settings" />
      <div className="flex flex-col gap-6">
        <Card size="sm" className="py-1">
          <ul aria-label="Settings areas" className="divide-y">
            {areas.map((area) => {
              const badge = badges[area.id];
              return (
                <li key={area.id} data-area={area.id}>
                  <Link
                    to={area.path}
                    className="flex items-center gap-3 px-4 py-3 text-sm hover:bg-stone-50 focus-visible:outline-2 dark:hover:bg-stone-900"
                  >
                    <span className="flex size-8 shrink-0 items-center justify-center rounded-md border bg-muted">
                      <AreaIcon id={area.id} />
                    </span>
                    <span className="min-w-0 flex-1 font-medium">{area.title}</span>
                    {badge && <Badge variant={badge.tone}>{badge.text}</Badge>}
                    <ChevronRightIcon className="size-4 shrink-0 text-stone-400" />
                  </Link>
                </li>
              );
            })}
          </ul>
        </Card>
        <PrivacyCard />
      </div>
    </section>
  );
}
