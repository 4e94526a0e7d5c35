// The taxes view: the PAYE card, the workings that apply with their period, figure
// and due date, the opened working, the workings not for the business, and the
// footnote on what these figures are.
import { useMemo } from "react";
import { Link } from "@tanstack/react-router";
import { kraOffersFiling, useKraStatus } from "@/kra";
import { Badge, cn, Collapsible, Skeleton, type BadgeVariant, type MoneyFormatter } from "@/kit";
import type { TaxPackFunctions, WorkingDef } from "@/workings/pack-types";
import { PayeCard } from "./paye-card";
import {
  CREDIT_TEXT,
  dueChip,
  headlineLine,
  isCredit,
  NO_FIGURE,
  STATE_HELP,
  STATE_TEXTS,
  taxFootnote,
  workingState,
  type DueChip,
  type FormatDay,
  type WorkingState,
} from "./standing";
import type { TaxFacts } from "./tax-data";
import { WorkingDetail, type FilingPanelSlot } from "./working-detail";
import { unverifiedToday, type WorkingRow } from "./working-rows";
import { isYearly, REASON_TEXTS, workingName, workingSubLine } from "@/workings/workings";

const STATE_BADGES: Record<WorkingState, BadgeVariant> = {
  "in-progress": "info",
  ready: "secondary",
  "due-soon": "warning",
  past: "destructive",
  estimate: "outline",
};

const openLink = (id: string) => ({ to: "/tax" as never, search: { open: id } as never });

function WorkingFigure({ row, money }: { row: WorkingRow; money: MoneyFormatter }) {
  if (row.loading) return <Skeleton className="ml-auto h-5 w-20" />;
  const result = row.figure?.result;
  const headline = result ? headlineLine(result) : null;
  if (!headline || headline.amount === null) return <span>{NO_FIGURE}</span>;
  return (
    <span className="flex flex-col items-end">
      <span className="whitespace-nowrap tabular-nums">{money.exact(headline.amount)}</span>
      {isCredit(headline) && <span className="text-xs text-muted-foreground">{CREDIT_TEXT}</span>}
    </span>
  );
}

function DueChipText({ chip, slot }: { chip: DueChip; slot: string }) {
  return (
    <span
      data-slot={slot}
      data-soon={chip.soon || undefined}
      className={cn(
        "inline-block whitespace-nowrap rounded-full border px-2 py-0.5 text-xs",
        chip.soon && "border-transparent bg-amber-100 font-medium text-amber-900 dark:bg-amber-900/40 dark:text-amber-100",
      )}
    >
      {chip.text}
    </span>
  );
}

function WorkingsTable({ rows, facts, money, formatDue }: { rows: WorkingRow[]; facts: TaxFacts; money: MoneyFormatter; formatDue: FormatDay }) {
  return (
    <div className="overflow-x-auto rounded-lg border">
      <table className="w-full border-collapse text-sm" data-slot="tax-workings">
        <thead>
          <tr className="border-b text-left">
            <th scope="col" className="px-3 py-2 font-medium">
              Tax
            </th>
            <th scope="col" className="px-3 py-2 font-medium">
              Period
            </th>
            <th scope="col" className="px-3 py-2 text-right font-medium">
              Amount
            </th>
            <th scope="col" className="hidden px-3 py-2 text-right font-medium sm:table-cell">
              Due
            </th>
          </tr>
        </thead>
        <tbody>
          {rows.map((row) => {
            const due = row.figure ? row.figure.dueDate : row.dueDates[row.options.indexOf(row.shown)];
            const state = workingState(row.shown, due, isYearly(row.working), facts.today);
            const chip = dueChip(due, facts.today, formatDue);
            return (
              <tr key={row.working.id} className="border-b border-border/50 align-top last:border-b-0">
                <th scope="row" className="px-3 py-2 text-left font-normal">
                  <Link {...openLink(row.working.id)} className="font-medium underline-offset-2 hover:underline">
                    {workingName(row.working.id)}
                  </Link>
                  <div className="text-xs text-muted-foreground">{workingSubLine(row.working.id, facts.arrangement.applying)}</div>
                </th>
                <td className="px-3 py-2">
                  <div className="whitespace-nowrap">{row.shown.label}</div>
                  <Badge variant={STATE_BADGES[state]} help={STATE_HELP[state]} className="mt-1">
                    {STATE_TEXTS[state]}
                  </Badge>
                  <div className="mt-1 sm:hidden">
                    <DueChipText chip={chip} slot="due-chip-compact" />
                  </div>
                </td>
                <td className="px-3 py-2 text-right">
                  <WorkingFigure row={row} money={money} />
                </td>
                <td className="hidden px-3 py-2 text-right sm:table-cell">
                  <DueChipText chip={chip} slot="due-chip" />
                </td>
              </tr>
            );
          })}
        </tbody>
      </table>
    </div>
  );
}

function NotForYou({ facts, open }: { facts: TaxFacts; open: string | undefined }) {
  const { notForYou } = facts.arrangement;
  if (notForYou.length === 0) return null;
  return (
    <Collapsible
      key={open ?? ""}
      defaultOpen={notForYou.some(({ working }) => working.id === open)}
      className="rounded-lg border px-4 py-3"
      trigger={<span>{`Not for your business (${notForYou.length})`}</span>}
    >
      <ul className="mt-3 flex flex-col gap-2 text-sm">
        {notForYou.map(({ working, reason }) => (
          <li key={working.id} className="flex flex-col">
            <Link {...openLink(working.id)} className="font-medium underline-offset-2 hover:underline">
              {workingName(working.id)}
            </Link>
            <span className="text-muted-foreground">{REASON_TEXTS[reason]}</span>
          </li>
        ))}
      </ul>
    </Collapsible>
  );
}

export interface TaxesViewProps {
  facts: TaxFacts;
  pack: TaxPackFunctions;
  rows: WorkingRow[];
  open: string | undefined;
  money: MoneyFormatter;
  formatDue: FormatDay;
  /** The KRA filing panel under a Kenyan working, once it is offered. */
  filingPanel?: FilingPanelSlot;
}

export function TaxesView({ facts, pack, rows, open, money, formatDue, filingPanel }: TaxesViewProps) {
  const opened: { working: WorkingDef; reason: (typeof facts.arrangement.notForYou)[number]["reason"] | null } | undefined =
    facts.arrangement.applying.map((working) => ({ working, reason: null })).find(({ working }) => working.id === open) ??
    facts.arrangement.notForYou.find(({ working }) => working.id === open);
  const kraStatus = useKraStatus();
  const footnote = useMemo(
    () => taxFootnote({ packId: facts.packId, gatewayFiles: kraOffersFiling(kraStatus), unverifiedToday: unverifiedToday(facts, pack) }),
    [facts, pack, kraStatus],
  );
  return (
    <div className="flex flex-col gap-4">
      <PayeCard today={facts.today} money={money} formatDue={formatDue} />
      {rows.length > 0 && <WorkingsTable rows={rows} facts={facts} money={money} formatDue={formatDue} />}
      {opened && (
        <WorkingDetail
          key={opened.working.id}
          facts={facts}
          pack={pack}
          working={opened.working}
          reason={opened.reason}
          money={money}
          filingPanel={filingPanel}
        />
      )}
      <NotForYou facts={facts} open={open} />
      <p className="text-xs text-muted-foreground" data-slot="tax-footnote">
        {footnote}
      </p>
    </div>
  );
}
