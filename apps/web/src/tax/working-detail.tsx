// An opened working: what it is, the period picker, the result table with its notes
// and warnings, the export, and under a Kenyan working the place of the filing panel.
import { useMemo, useState, type ReactNode } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { Link } from "@tanstack/react-router";
import { db, methodServed } from "@/engine/client";
import { Alert, AlertDescription, Card, cn, ExportMenu, Select, Skeleton, type MoneyFormatter } from "@/kit";
import { balanceMap, reportChart } from "@/books/reports/trial-balance";
import { balancesQuery } from "@/page/shared-reads";
import { core } from "@/wasm/core";
import type { SignedBalance } from "@/workings/compute";
import type { TaxPackFunctions, TaxWorkingResult } from "@/workings/pack-types";
import type { PeriodOption } from "@/workings/periods";
import { projectionNote, RULES_MISSING } from "./standing";
import { figureQuery, workingPeriods, type TaxFacts } from "./tax-data";
import { taxDocument } from "./tax-export";
import { isYearly, REASON_TEXTS, workingDescription, workingName, type NotForYouReason } from "@/workings/workings";
import type { WorkingDef } from "@/workings/pack-types";

export interface FilingPanelSlotProps {
  workingId: string;
  workingName: string;
  periodLabel: string;
  period: { from: string; to: string };
  /** The last day of the whole period, also while it is still running. */
  fullTo: string;
  result: TaxWorkingResult | null;
  /** The period's total income from the profit and loss, for income tax; null for the others. */
  periodIncome: number | null;
  today: string;
}

/** Where the KRA filing panel is mounted under a Kenyan working. */
export type FilingPanelSlot = (props: FilingPanelSlotProps) => ReactNode;

const VAT_RETURNS: ReadonlySet<string> = new Set(["ke.vat", "za.vat201"]);

const NUMBER = "px-3 py-2 text-right tabular-nums whitespace-nowrap";

function ResultTable({ result, money }: { result: TaxWorkingResult; money: MoneyFormatter }) {
  return (
    <div className="overflow-x-auto">
      <table className="w-full border-collapse text-sm" data-slot="tax-result-table">
        <thead>
          <tr className="border-b text-left">
            <th scope="col" className="px-3 py-2 font-medium">
              {result.title}
            </th>
            <th scope="col" className={`${NUMBER} font-medium`}>
              Amount
            </th>
          </tr>
        </thead>
        <tbody>
          {result.lines.map((line, index) => (
            <tr key={index} className={line.emphasis ? "border-t-2 font-semibold" : "border-b border-border/50"}>
              <th scope="row" className={cn("px-3 py-2 text-left", line.emphasis ? "font-semibold" : "font-normal")}>
                {line.label}
              </th>
              <td className={line.amount === null ? "px-3 py-2 text-right text-muted-foreground" : NUMBER}>
                {line.amount === null ? (line.note ?? "") : money.exact(line.amount)}
              </td>
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}

// The money screen's period choices that a month of the return can be.
function moneyPeriod(option: PeriodOption, working: WorkingDef, today: string): "this-month" | "last-month" | undefined {
  if (working.periodKind !== "month") return undefined;
  if (option.current) return "this-month";
  const lastMonth = core.periodFor("month", core.addDays(`${today.slice(0, 7)}-01`, -1)).from;
  return option.full.from === lastMonth ? "last-month" : undefined;
}

function SalesWithoutVat({ option, working, today, money }: { option: PeriodOption; working: WorkingDef; today: string; money: MoneyFormatter }) {
  const served = methodServed("salesWithoutVat");
  const { from, to } = option.period;
  const sales = useQuery({
    queryKey: ["db", "salesWithoutVat", from, to],
    queryFn: async () => (await db.salesWithoutVat({ from, to })) as number,
    enabled: served,
  });
  if (!served || typeof sales.data !== "number" || sales.data <= 0) return null;
  const period = moneyPeriod(option, working, today);
  return (
    <Alert variant="warning" data-slot="sales-without-vat">
      <AlertDescription>
        {`${money.exact(sales.data)} of sales has no VAT. Check these sales before you file.`}{" "}
        <Link to={"/money" as never} search={{ dir: "in", ...(period ? { period } : {}) } as never} className="font-medium underline underline-offset-2">
          Check sales
        </Link>
      </AlertDescription>
    </Alert>
  );
}

// Income tax is filed nil only on a period without income, which the profit and loss says.
const INCOME_TAX = "ke.income-tax";

function FilingSlot({ filingPanel, facts, working, option, result }: {
  filingPanel: FilingPanelSlot;
  facts: TaxFacts;
  working: WorkingDef;
  option: PeriodOption;
  result: TaxWorkingResult | null;
}) {
  const balances = useQuery({ ...balancesQuery<SignedBalance[]>(option.period), enabled: working.id === INCOME_TAX });
  const periodIncome =
    working.id === INCOME_TAX && balances.data
      ? core.profitAndLossFromBalances(reportChart(facts.chart), balanceMap(balances.data)).totalIncome
      : null;
  return filingPanel({
    workingId: working.id,
    workingName: workingName(working.id),
    periodLabel: option.label,
    period: option.period,
    fullTo: option.full.to,
    result,
    periodIncome,
    today: facts.today,
  });
}

export interface WorkingDetailProps {
  facts: TaxFacts;
  pack: TaxPackFunctions;
  working: WorkingDef;
  reason: NotForYouReason | null;
  money: MoneyFormatter;
  filingPanel?: FilingPanelSlot;
}

export function WorkingDetail({ facts, pack, working, reason, money, filingPanel }: WorkingDetailProps) {
  const client = useQueryClient();
  const periods = useMemo(() => workingPeriods(facts, pack, working), [facts, pack, working]);
  const [chosen, setChosen] = useState(periods.shown.id);
  const option = periods.options.find((candidate) => candidate.id === chosen) ?? periods.shown;
  const figure = useQuery(figureQuery(client, pack, facts, working, option));
  const result = figure.data?.result ?? null;
  const notes = result && isYearly(working) ? projectionNote(result, option, facts.booksStart) : { note: null, warnings: result?.warnings ?? [] };
  const name = workingName(working.id);
  return (
    <Card className="flex flex-col gap-4 px-4 sm:px-6" data-slot="tax-working-detail" aria-labelledby="tax-working-title">
      <div className="flex flex-wrap items-start justify-between gap-3">
        <div className="flex min-w-0 flex-col gap-1">
          <h2 id="tax-working-title" className="text-lg font-semibold">
            {name}
          </h2>
          <p className="text-sm text-muted-foreground">{workingDescription(working.id)}</p>
          {reason && (
            <p className="text-sm">
              {REASON_TEXTS[reason]}
              {reason === "not-vat" && (
                <>
                  {" "}
                  <Link to={"/settings/business" as never} className="font-medium underline underline-offset-2">
                    Change in Settings
                  </Link>
                </>
              )}
            </p>
          )}
        </div>
        {result && <ExportMenu build={() => taxDocument(result, option)} />}
      </div>
      <div className="flex w-full flex-col gap-1 text-sm sm:w-64">
        <span id="tax-period-label" className="text-muted-foreground">
          Period
        </span>
        <Select
          aria-labelledby="tax-period-label"
          items={periods.options.map((candidate) => ({ value: candidate.id, label: candidate.label }))}
          value={option.id}
          onValueChange={setChosen}
        />
      </div>
      {figure.isPending ? (
        <Skeleton className="h-32 w-full" />
      ) : !result ? (
        <Alert>
          <AlertDescription>{RULES_MISSING}</AlertDescription>
        </Alert>
      ) : (
        <>
          <ResultTable result={result} money={money} />
          {notes.note && <p className="text-sm text-muted-foreground">{notes.note}</p>}
          {VAT_RETURNS.has(working.id) && <SalesWithoutVat option={option} working={working} today={facts.today} money={money} />}
          {notes.warnings.length > 0 && (
            <ul className="flex list-disc flex-col gap-1 pl-5 text-sm text-muted-foreground" data-slot="tax-warnings">
              {notes.warnings.map((warning) => (
                <li key={warning}>{warning}</li>
              ))}
            </ul>
          )}
        </>
      )}
      {filingPanel && working.id.startsWith("ke.") && (
        <FilingSlot filingPanel={filingPanel} facts={facts} working={working} option={option} result={figure.isPending ? null : result} />
      )}
    </Card>
  );
}
