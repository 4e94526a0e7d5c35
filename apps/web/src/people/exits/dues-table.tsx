// Final dues laid out: each line with how it was reached and its amount (a changed one
// marked), what is recovered from the leaver, the gross and the net before statutory
// deductions, and the warnings of the computation not already shown on the exit.
import { Badge } from "@/kit";
import { usePeopleFormat } from "../people-format";
import { WarningList } from "../warning-list";
import type { DuesLine, FinalDues } from "./exit-types";
import { duesLines } from "./exit-rules";
import { EXIT_WORDS as W, lineLabel, recoveryLabel } from "./exit-words";

function Line({ label, line, changed }: { label: string; line: DuesLine; changed: boolean }) {
  const format = usePeopleFormat();
  return (
    <li aria-label={label} data-slot="dues-line" className="flex items-start justify-between gap-3 py-2 text-sm">
      <span className="flex min-w-0 flex-col">
        <span className="flex flex-wrap items-center gap-2 font-medium">
          {label}
          {changed && <Badge variant="info">{W.changed}</Badge>}
        </span>
        <span className="break-words text-muted-foreground">{line.explanation}</span>
      </span>
      <span className="shrink-0 whitespace-nowrap tabular-nums">{format.money(line.amount)}</span>
    </li>
  );
}

export function DuesTable({ dues, shownCodes }: { dues: FinalDues; shownCodes: ReadonlySet<string> }) {
  const format = usePeopleFormat();
  const changed = new Set(dues.overrides.map((override) => override.field));
  const warnings = dues.warnings.filter((warning) => !shownCodes.has(warning.code));
  return (
    <div className="flex flex-col gap-3" data-slot="dues">
      <p className="text-sm text-muted-foreground">
        {W.noticeApplied(dues.noticeDays)} · {W.leaveDays((dues.leaveDaysMilli / 1000).toLocaleString("en", { maximumFractionDigits: 3 }))} · {dues.basis.statutoryDayRateBasis} · {dues.basis.leaveDayRateBasis}
      </p>
      <ul className="flex flex-col divide-y" aria-label={W.tabs.dues}>
        {duesLines(dues).map((line) => (
          <Line key={line.item} label={lineLabel(line.item)} line={line} changed={changed.has(line.item)} />
        ))}
      </ul>
      <section aria-label={W.recoveries} className="flex flex-col gap-1">
        <h3 className="text-sm font-medium">{W.recoveries}</h3>
        {dues.recoveries.length === 0 ? (
          <p className="text-sm text-muted-foreground">{W.noRecoveries}</p>
        ) : (
          <ul className="flex flex-col divide-y">
            {dues.recoveries.map((recovery, index) => (
              <li key={`${recovery.source}-${index}`} className="flex items-start justify-between gap-3 py-2 text-sm">
                <span className="flex min-w-0 flex-col">
                  <span className="font-medium">{recoveryLabel(recovery.source)}</span>
                  <span className="break-words text-muted-foreground">{recovery.note}</span>
                </span>
                <span className="shrink-0 whitespace-nowrap tabular-nums">−{format.money(recovery.amount)}</span>
              </li>
            ))}
          </ul>
        )}
      </section>
      <dl className="flex flex-col gap-1 border-t pt-3 text-sm">
        <div className="flex justify-between gap-3">
          <dt>{W.gross}</dt>
          <dd className="whitespace-nowrap tabular-nums">{format.money(dues.gross)}</dd>
        </div>
        <div className="flex justify-between gap-3 font-medium" data-slot="dues-net">
          <dt>{W.net}</dt>
          <dd className="whitespace-nowrap tabular-nums">{format.money(dues.netBeforeTax)}</dd>
        </div>
      </dl>
      <p className="text-sm text-muted-foreground">{W.netHint}</p>
      <WarningList warnings={warnings} slot="dues-warnings" />
    </div>
  );
}
