// "Team activity": in cloud books with a team, the last things its members did, from the
// audit log, each as "<who> <what> <detail>" with the time (of day today, else the day).
import { Link } from "@tanstack/react-router";
import { useMemo } from "react";
import type { BookClock } from "@/books";
import { formatDayText } from "@/kit/day-format";
import type { MoneyFormatter } from "@/kit/format";
import { actionLabel } from "@/page/audit/labels";
import { rowDetails, whoOf, type AuditRow } from "@/page/audit/rows";
import { HomeCard } from "./tile";

/** One row as the card says it: who, the action in lower case, and its detail. */
export function activityText(row: AuditRow, detail: string): string {
  const action = actionLabel(row.action);
  const said = action.charAt(0).toLowerCase() + action.slice(1);
  return [whoOf(row).label, said, detail].filter(Boolean).join(" ");
}

export function activityTime(at: string, today: string, clock: BookClock, locale: string): string {
  const day = clock.day(at);
  return day === today ? clock.time(at) : formatDayText(day, locale, false);
}

export function TeamActivityCard({ rows, money, clock, today }: { rows: readonly AuditRow[]; money: MoneyFormatter; clock: BookClock; today: string }) {
  const context = useMemo(() => ({ money, locale: money.locale, moduleNames: new Map<string, string>(), clock }), [money, clock]);
  return (
    <HomeCard
      tile="activity"
      title="Team activity"
      action={
        <Link to="/settings/audit" className="text-sm text-emerald-800 hover:underline dark:text-emerald-400">
          See all
        </Link>
      }
    >
      {rows.length === 0 ? (
        <p className="text-sm text-stone-500">Nothing done yet.</p>
      ) : (
        <ul className="flex flex-col divide-y divide-stone-100 dark:divide-stone-800" aria-label="Team activity">
          {rows.map((row) => (
            <li key={row.id} className="flex items-start gap-3 py-2 text-sm">
              <span className="min-w-0 flex-1">{activityText(row, rowDetails(row, context))}</span>
              <span className="shrink-0 text-xs text-stone-500">{activityTime(row.at, today, clock, money.locale)}</span>
            </li>
          ))}
        </ul>
      )}
    </HomeCard>
  );
}

export default TeamActivityCard;
