// Settings → "Your own lists and tasks": the installed extensions on their tabs, each
// switched on, paused or removed from its row, and a package file added through the
// add sheet.
import { useQuery } from "@tanstack/react-query";
import { Link, useNavigate, useSearch } from "@tanstack/react-router";
import { useState } from "react";
import { extListQuery } from "@/ext-common/reads";
import { EXT_TEXTS } from "@/ext-common/words";
import { Button, buttonClass, EmptyState, RetryAlert, Skeleton, Tabs, useOnline } from "@/kit";
import { useBookClock } from "@/page/book-today";
import { useFrame } from "@/page/frame-context";
import { moduleOn } from "@/page/gate";
import { SettingsFrame } from "../frame/settings-frame";
import { AddSheet } from "./add-sheet";
import { AddFromFile } from "./add-from-file";
import { ExtensionRow } from "./extension-row";
import { byTab, listPath, shownTabs, TAB_LABELS, type ExtTab, type PageFacts } from "./page-rules";
import { wfRunsQuery } from "./run-reads";
import { runsTodayByExt } from "./run-rules";
import { RunsList } from "./runs-list";
import { useSwitchOn } from "./switch-on";

function OffNotice() {
  return (
    <EmptyState
      bordered
      title="Switch on your own lists first"
      description="It lives in Features, beside Stock and Payroll."
      action={
        <Link to="/settings/blocks" className={buttonClass("outline", "sm")}>
          See features
        </Link>
      }
    />
  );
}

/** Today's runs per extension, or null while the host keeps no runs or they can't be read. */
function useRanToday(facts: PageFacts): Map<string, number> | null {
  const frame = useFrame();
  const clock = useBookClock();
  const runs = useQuery({ ...wfRunsQuery, enabled: facts.offers("wfRuns") });
  if (!facts.offers("wfRuns") || !runs.data) return null;
  return runsTodayByExt(runs.data, frame.today, clock.day);
}

function Lists({ tab, facts, onSwitchOn }: { tab: ExtTab; facts: PageFacts; onSwitchOn: Parameters<typeof ExtensionRow>[0]["onSwitchOn"] }) {
  const list = useQuery(extListQuery);
  const ranToday = useRanToday(facts);
  if (tab === "runs") return <RunsList />;
  if (tab === "ready") return <EmptyState bordered title="No ready-made lists here yet" description="Ready-made lists for your trade show here." />;
  if (list.isPending) return <Skeleton className="h-32 w-full" />;
  if (list.isError) return <RetryAlert title={EXT_TEXTS.loadError} onRetry={() => void list.refetch()} error={list.error} />;
  const { on, removed } = byTab(list.data);
  if (tab === "removed") {
    if (!removed.length) return <EmptyState bordered title="Nothing removed" description="Removed lists keep their entries here." />;
    return (
      <ul className="flex flex-col divide-y rounded-lg border">
        {removed.map((summary) => (
          <li key={summary.id} className="flex flex-wrap items-center justify-between gap-2 p-4">
            <span className="font-medium">{summary.name}</span>
            {facts.offers("extManifest") && (
              <span className="flex flex-wrap gap-2">
                {summary.records
                  .filter((record) => record.canView)
                  .map((record) => (
                    <Link key={record.type} to={listPath(record.type)} className={buttonClass("outline", "sm")}>
                      See {record.many.toLowerCase()}
                    </Link>
                  ))}
              </span>
            )}
          </li>
        ))}
      </ul>
    );
  }
  // A member who cannot add lists is pointed to who can.
  if (!on.length) return <EmptyState bordered title="Nothing switched on yet" description={facts.manage ? "Add a ready-made list or make your own." : "Ask the owner to add the lists and tasks you need."} />;
  return (
    <div className="flex flex-col gap-3">
      {on.map((summary) => (
        <ExtensionRow key={summary.id} summary={summary} facts={facts} ranToday={ranToday ? (ranToday.get(summary.id) ?? 0) : null} onSwitchOn={onSwitchOn} />
      ))}
    </div>
  );
}

export function ExtensionsPage() {
  const frame = useFrame();
  const online = useOnline();
  const search = useSearch({ strict: false }) as { tab?: ExtTab };
  const navigate = useNavigate();
  const [adding, setAdding] = useState<string | null>(null);
  const { switchOn, dialog } = useSwitchOn();
  const manage = frame.gate.grants.has("ext.manage") && online;
  const facts: PageFacts = { manage, offers: frame.offers };
  const off = frame.modulesReady && !moduleOn(frame.gate, "extensions");
  const tabs = shownTabs(frame.offers);
  const tab: ExtTab = search.tab && tabs.includes(search.tab) ? search.tab : "on";
  const go = (next: ExtTab) => void navigate({ to: "/settings/extensions", search: (next === "on" ? {} : { tab: next }) as never, replace: true });

  const actions = off ? undefined : (
    <>
      {manage && (
        <Button variant="outline" size="sm" onClick={() => go("ready")}>
          Make an automatic task
        </Button>
      )}
      {manage && frame.offers("extInspect") && <AddFromFile onPackage={setAdding} />}
    </>
  );
  return (
    <SettingsFrame title={EXT_TEXTS.title} description={EXT_TEXTS.description} actions={actions}>
      {off ? (
        <OffNotice />
      ) : (
        <>
          <Tabs
            listLabel="Lists and tasks"
            selectedId={`ext-${tab}`}
            onSelect={(id) => go(id.slice("ext-".length) as ExtTab)}
            items={tabs.map((id) => ({ id: `ext-${id}`, label: TAB_LABELS[id] }))}
          />
          <div role="tabpanel" aria-label={TAB_LABELS[tab]}>
            <Lists tab={tab} facts={facts} onSwitchOn={switchOn} />
          </div>
        </>
      )}
      {adding !== null && <AddSheet packageText={adding} onClose={() => setAdding(null)} />}
      {dialog}
    </SettingsFrame>
  );
}
