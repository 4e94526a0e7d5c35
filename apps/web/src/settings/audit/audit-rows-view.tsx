// The audit rows under their day headings: who (initials, or the support, automatic or
// device mark), the sentence, the details and the time of day.
import type { ReactNode } from "react";
import { Avatar, Badge } from "@/kit";
import { actionLabel } from "@/page/audit/labels";
import { dayHeading, groupByDay, rowDetails, whoOf, type AuditRow, type DetailContext, type Who } from "@/page/audit/rows";

const MARKS: Record<Exclude<Who["kind"], "person">, ReactNode> = {
  support: <path d="M4 14v-2a8 8 0 0 1 16 0v2M4 14h3v5H5a1 1 0 0 1-1-1zM20 14h-3v5h2a1 1 0 0 0 1-1zM17 19a3 3 0 0 1-3 2h-2" />,
  automatic: <path d="M13 3 5 14h6l-1 7 8-11h-6z" />,
  device: <path d="M7 3h10v18H7zM11 18h2" />,
};

function WhoMark({ who }: { who: Who }) {
  if (who.kind === "person") return <Avatar name={who.label} />;
  return (
    <span className="flex size-8 shrink-0 items-center justify-center rounded-full bg-muted">
      <svg viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth={1.8} strokeLinecap="round" strokeLinejoin="round" aria-hidden="true" className="size-4">
        {MARKS[who.kind]}
      </svg>
    </span>
  );
}

function WhoText({ who }: { who: Who }) {
  if (who.kind === "support") {
    return (
      <Badge variant="warning" help={who.hint}>
        {who.label}
      </Badge>
    );
  }
  if (who.kind === "automatic") {
    return (
      <Badge variant="secondary" help={who.hint}>
        {who.label}
      </Badge>
    );
  }
  return <span>{who.label}</span>;
}

function AuditRowView({ row, ctx }: { row: AuditRow; ctx: DetailContext }) {
  const who = whoOf(row);
  const details = rowDetails(row, ctx);
  return (
    <li className="flex items-start gap-3 px-4 py-3" data-action={row.action}>
      <WhoMark who={who} />
      <div className="min-w-0 flex-1">
        <p className="text-sm font-medium">{actionLabel(row.action)}</p>
        <div className="mt-0.5 flex flex-wrap items-center gap-x-2 gap-y-1 text-sm text-stone-500 dark:text-stone-400">
          <WhoText who={who} />
          {details && (
            <>
              <span aria-hidden="true">·</span>
              <span className="break-words">{details}</span>
            </>
          )}
        </div>
      </div>
      <time dateTime={row.at} className="shrink-0 text-sm tabular-nums text-stone-500 dark:text-stone-400">
        {ctx.clock.time(row.at)}
      </time>
    </li>
  );
}

export function AuditDayList({ rows, ctx }: { rows: readonly AuditRow[]; ctx: DetailContext }) {
  return (
    <div className="flex flex-col gap-5" data-slot="audit-log">
      {groupByDay(rows, ctx.clock).map((group) => (
        <section key={group.day} aria-label={dayHeading(group.day, ctx.locale)}>
          <h2 className="mb-2 text-xs font-semibold uppercase tracking-wide text-stone-500">{dayHeading(group.day, ctx.locale)}</h2>
          <ul className="divide-y rounded-xl border bg-card">
            {group.rows.map((row) => (
              <AuditRowView key={row.id} row={row} ctx={ctx} />
            ))}
          </ul>
        </section>
      ))}
    </div>
  );
}
