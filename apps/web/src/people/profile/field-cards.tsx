// The profile's fields, one card per sensitivity class, each field as the engine shows it
// to this viewer: in full, partly masked or hidden. A masked field of a class that can be
// revealed to this viewer offers "Show", which asks the engine for the value and leaves a trace in the
// audit log; the value stays shown until the page is left.
import { useState, type ReactNode } from "react";
import { Button, Card, CardAction, CardContent, CardHeader, CardTitle, useMethodsAllowed } from "@/kit";
import { db } from "@/engine/client";
import { formMessage } from "@/notify/errors";
import { toast } from "@/notify/notify";
import { useFrame } from "@/page/frame-context";
import { CARD_ORDER, fieldClass, fieldLabel, fieldOrder, mayReveal, NOT_LISTED, type FieldClass } from "../field-classes";
import type { PeopleFormat } from "../people-format";
import type { EmployeeProfile, Masked } from "../people-types";
import { WORDS } from "../people-words";
import { fieldLines, revealedLines, type PeopleNames } from "./field-text";

function Lines({ lines }: { lines: string[] }) {
  if (lines.length === 0) return <span className="text-muted-foreground">{WORDS.notGiven}</span>;
  return (
    <span className="flex flex-col">
      {lines.map((line, index) => (
        <span key={index} className="break-words">
          {line}
        </span>
      ))}
    </span>
  );
}

function FieldRow({ employeeId, name, shown, format, names }: { employeeId: string; name: string; shown: Masked; format: PeopleFormat; names: PeopleNames }) {
  // Offered only where the engine would answer it: its grants, and a value held back.
  const grants = useFrame().gate.grants;
  const canReveal = useMethodsAllowed("revealEmployeeField") && mayReveal(fieldClass(name), grants) && shown.kind !== "value";
  const [revealed, setRevealed] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const label = fieldLabel(name);

  const reveal = async () => {
    setBusy(true);
    try {
      setRevealed((await db.revealEmployeeField({ employeeId, field: name })) as string);
    } catch (error) {
      toast.error(formMessage(error));
    } finally {
      setBusy(false);
    }
  };

  let value: ReactNode;
  if (revealed !== null) value = <Lines lines={revealedLines(name, revealed, format)} />;
  else if (shown.kind === "value") value = <Lines lines={fieldLines(name, shown.value, format, names)} />;
  else if (shown.kind === "partial") value = <span className="tabular-nums">{shown.value}</span>;
  else value = <span className="text-muted-foreground">{WORDS.hidden}</span>;

  return (
    <div className="grid grid-cols-[minmax(0,2fr)_minmax(0,3fr)] items-start gap-3 py-2" data-slot="profile-field">
      <dt className="text-sm text-muted-foreground">{label}</dt>
      <dd className="flex items-start justify-between gap-2 text-sm">
        {value}
        {canReveal && revealed === null && (
          <Button variant="ghost" size="xs" aria-label={WORDS.shownFor(label)} disabled={busy} onClick={() => void reveal()}>
            {busy ? WORDS.showing : WORDS.show}
          </Button>
        )}
      </dd>
    </div>
  );
}

/** The business's own fields, which the record keeps under one member. */
function customFieldRows(fields: EmployeeProfile["fields"]): [string, Masked][] {
  const custom = fields.customFields;
  if (!custom || custom.kind !== "value" || typeof custom.value !== "object" || custom.value === null) return [];
  return Object.entries(custom.value as Record<string, string>).map(([name, value]) => [name, { kind: "value", value }]);
}

/** The profile's members grouped by card, in each card's order; the business's own fields close the last. */
export function groupFields(fields: EmployeeProfile["fields"]): [FieldClass, [string, Masked][]][] {
  const groups = new Map<FieldClass, [string, Masked][]>();
  const ordered = Object.entries(fields).sort(([a], [b]) => fieldOrder(a) - fieldOrder(b));
  for (const [name, shown] of ordered) {
    if (NOT_LISTED.has(name)) continue;
    const klass = fieldClass(name);
    groups.set(klass, [...(groups.get(klass) ?? []), [name, shown]]);
  }
  const custom = customFieldRows(fields);
  if (custom.length > 0) groups.set("general", [...(groups.get("general") ?? []), ...custom]);
  return CARD_ORDER.filter((klass) => groups.has(klass)).map((klass) => [klass, groups.get(klass)!]);
}

export function FieldCard({
  klass,
  rows,
  profile,
  format,
  names,
  action,
  children,
}: {
  klass: FieldClass;
  rows: [string, Masked][];
  profile: EmployeeProfile;
  format: PeopleFormat;
  names: PeopleNames;
  action?: ReactNode;
  children?: ReactNode;
}) {
  return (
    <Card size="sm" aria-label={WORDS.classes[klass]} role="region">
      <CardHeader>
        <CardTitle>{WORDS.classes[klass]}</CardTitle>
        {action && <CardAction>{action}</CardAction>}
      </CardHeader>
      <CardContent>
        {children}
        <dl className="divide-y">
          {rows.map(([name, shown]) => (
            <FieldRow key={name} employeeId={profile.directory.id} name={name} shown={shown} format={format} names={names} />
          ))}
        </dl>
      </CardContent>
    </Card>
  );
}
