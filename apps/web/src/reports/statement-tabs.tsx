// "Did I make money?" and "What I own & owe": the figures with their trends, the two or
// three sections (or the split table by dimension), the export menu and the print-out.
import { useMemo, type ReactNode } from "react";
import { useQuery } from "@tanstack/react-query";
import { db } from "@/engine/client";
import {
  Alert,
  AlertDescription,
  buildGroupedSplit,
  buildResultRow,
  Card,
  cn,
  DimensionSplitTable,
  ExportMenu,
  formatLongDate,
  printDocument,
  Skeleton,
  StatCard,
  type DimensionReport,
  type MoneyFormatter,
} from "@/kit";
import type { BalanceSheet, ProfitAndLoss } from "@/wasm/core";
import { LoadFailed, NothingToShow } from "./load-failed";
import { reportTrend } from "./periods";
import { ReportPrint, type PrintSection } from "./print-article";
import { inSentence, opensAccount, trendText, type ReportView } from "./report-view";
import { filterOptions, splitOptions } from "./scope";
import {
  plainBalanceSheet,
  plainProfitAndLoss,
  PROFIT_SPLIT_SECTIONS,
  PROFIT_TITLE,
  profitDocument,
  profitLabel,
  splitDocument,
  WORTH_RESULT,
  WORTH_SPLIT_SECTIONS,
  WORTH_TITLE,
  worthDocument,
  type StatementSection,
} from "./statements";
import { accountsQuery } from "@/books/book-reads";
import { AskAboutThis } from "@/page/ask-about";

export const EXPLAIN_PROFIT =
  "Explain this profit and loss in plain words: did the business make money, what were the biggest costs, what changed from the period before, and one thing to watch.";
import { balancesQuery } from "@/page/shared-reads";
import type { SignedBalance } from "@/books/reports/trial-balance";

const ROW = "flex w-full items-baseline justify-between gap-3 px-3 py-2 text-left text-sm";

function SectionCard({ section, view }: { section: StatementSection; view: ReportView }) {
  return (
    <Card size="sm" className="gap-0 py-0" data-slot="report-section">
      <h2 className="border-b px-3 py-2.5 text-sm font-semibold">{section.title}</h2>
      {section.rows.length === 0 ? (
        <p className="px-3 py-3 text-sm text-muted-foreground">Nothing yet.</p>
      ) : (
        <ul className="divide-y divide-border/50">
          {section.rows.map((row) => {
            const body = (
              <>
                <span className="min-w-0 break-words">{row.name}</span>
                <span className="shrink-0 tabular-nums">{view.money(row.amount)}</span>
              </>
            );
            return (
              <li key={row.accountId}>
                {view.openAccount && opensAccount(row.accountId) ? (
                  <button type="button" className={cn(ROW, "hover:bg-accent")} onClick={() => view.openAccount!(row.accountId)}>
                    {body}
                  </button>
                ) : (
                  <div className={ROW}>{body}</div>
                )}
              </li>
            );
          })}
        </ul>
      )}
      <div className={cn(ROW, "border-t font-semibold")}>
        <span>{section.totalLabel}</span>
        <span className="tabular-nums">{view.money(section.total)}</span>
      </div>
    </Card>
  );
}

const printSection = (section: StatementSection, money: MoneyFormatter): PrintSection => ({
  title: section.title,
  rows: section.rows.map((row) => ({ label: row.name, amount: money.exact(row.amount) })),
  total: { label: section.totalLabel, amount: money.exact(section.total) },
});

function StatementBody({ loading, failed, retry, children }: { loading: boolean; failed: unknown; retry: () => void; children: ReactNode }) {
  if (failed) return <LoadFailed error={failed} retry={retry} />;
  if (loading) return <Skeleton className="h-48 w-full" />;
  return <>{children}</>;
}

/** Reads every failed query of the tab again. */
const retryAll = (...queries: { error: unknown; refetch: () => unknown }[]) => () => {
  for (const query of queries) if (query.error) void query.refetch();
};

export function ProfitTab({ view }: { view: ReportView }) {
  const { period, comparison, scope, money } = view;
  const options = filterOptions(scope);
  const split = scope.split !== null;
  const withSplit = splitOptions(scope);
  const accounts = useQuery(accountsQuery);
  const current = useQuery({ ...balancesQuery<SignedBalance[]>(period, options), meta: { inlineError: true } });
  const previous = useQuery({ ...balancesQuery<SignedBalance[]>(comparison, options), meta: { inlineError: true } });
  const splitReport = useQuery({
    queryKey: ["db", "profitAndLoss", period.from, period.to, withSplit ?? null],
    queryFn: () => db.profitAndLoss!({ from: period.from, to: period.to }, withSplit) as Promise<DimensionReport<ProfitAndLoss>>,
    enabled: split,
    meta: { inlineError: true },
  });
  const profit = useMemo(() => (accounts.data && current.data ? plainProfitAndLoss(accounts.data, current.data) : null), [accounts.data, current.data]);
  const before = useMemo(() => (accounts.data && previous.data ? plainProfitAndLoss(accounts.data, previous.data) : null), [accounts.data, previous.data]);
  const layout = useMemo(() => {
    if (!split || !splitReport.data) return null;
    const grouped = buildGroupedSplit(splitReport.data, PROFIT_SPLIT_SECTIONS);
    return { ...grouped, result: buildResultRow(splitReport.data, grouped.columns, "Profit", (report) => report.netProfit) };
  }, [split, splitReport.data]);

  const failed = accounts.error ?? current.error ?? (split ? splitReport.error : null);
  const loading = !profit || (split && !layout);
  const trendOf = (now: number, then: number | undefined, goodWhenDown = false) => {
    const found = then === undefined ? null : reportTrend(now, then, goodWhenDown);
    return found ? { value: trendText(found, money), label: comparison.label, direction: found.direction, ...(found.good !== null ? { positive: found.good } : {}) } : undefined;
  };
  const head = { from: period.from, to: period.to, subtitle: view.periodText, ...(view.filters ? { filters: view.filters } : {}) };
  const empty = profit && profit.income.rows.length === 0 && profit.costs.rows.length === 0;

  return (
    <StatementBody loading={loading} failed={failed} retry={retryAll(accounts, current, splitReport)}>
      {profit && (
        <div className="flex flex-col gap-4">
          <div className="grid grid-cols-1 gap-3 sm:grid-cols-3">
            <StatCard label="Earned" value={money(profit.income.total)} trend={trendOf(profit.income.total, before?.income.total)} />
            <StatCard label="Spent" value={money(profit.costs.total)} trend={trendOf(profit.costs.total, before?.costs.total, true)} />
            <StatCard
              label={profitLabel(profit.profit)}
              value={money(profit.profit)}
              valueStyle={profit.profit < 0 ? "text-destructive" : undefined}
              trend={trendOf(profit.profit, before?.profit)}
            />
          </div>
          {empty ? (
            <NothingToShow />
          ) : (
            <>
              <div className="flex flex-wrap justify-end gap-2">
                <AskAboutThis prompt={EXPLAIN_PROFIT} about={{ kind: "report", id: "profit_and_loss", from: period.from, to: period.to }} label="Explain with Tavoro" />
                <ExportMenu
                  build={() => (layout ? splitDocument({ kind: "report.profitAndLoss", title: PROFIT_TITLE, ...head }, layout) : profitDocument(profit, head))}
                  onPrint={() => printDocument(`${view.business} profit and loss ${period.from} to ${period.to}`)}
                />
              </div>
              {layout ? (
                <DimensionSplitTable
                  columns={layout.columns}
                  groups={layout.groups}
                  result={layout.result}
                  format={money}
                  onAccount={view.openAccount ? (id) => opensAccount(id) && view.openAccount!(id) : undefined}
                />
              ) : (
                <div className="grid grid-cols-1 gap-4 md:grid-cols-2">
                  <SectionCard section={profit.income} view={view} />
                  <SectionCard section={profit.costs} view={view} />
                </div>
              )}
              <ReportPrint
                title="Profit and loss"
                business={view.business}
                period={view.periodText}
                sections={[printSection(profit.income, money), printSection(profit.costs, money)]}
                result={{ label: profitLabel(profit.profit), amount: money.exact(profit.profit) }}
              />
            </>
          )}
        </div>
      )}
    </StatementBody>
  );
}

export function WorthTab({ view }: { view: ReportView }) {
  const { period, scope, money, locale } = view;
  const to = period.to;
  const options = filterOptions(scope);
  const split = scope.split !== null;
  const withSplit = splitOptions(scope);
  const accounts = useQuery(accountsQuery);
  const balances = useQuery({ ...balancesQuery<SignedBalance[]>({ to }, options), meta: { inlineError: true } });
  const splitReport = useQuery({
    queryKey: ["db", "balanceSheet", to, withSplit ?? null],
    queryFn: () => db.balanceSheet!(to, withSplit) as Promise<DimensionReport<BalanceSheet>>,
    enabled: split,
    meta: { inlineError: true },
  });
  const worth = useMemo(() => (accounts.data && balances.data ? plainBalanceSheet(accounts.data, balances.data) : null), [accounts.data, balances.data]);
  const layout = useMemo(() => (split && splitReport.data ? buildGroupedSplit(splitReport.data, WORTH_SPLIT_SECTIONS) : null), [split, splitReport.data]);
  const failed = accounts.error ?? balances.error ?? (split ? splitReport.error : null);
  const longDate = formatLongDate(to, locale);
  const filters = view.filters ? { filters: view.filters } : {};

  return (
    <StatementBody loading={!worth || (split && !layout)} failed={failed} retry={retryAll(accounts, balances, splitReport)}>
      {worth && (
        <div className="flex flex-col gap-4">
          <div className="grid grid-cols-1 gap-3 sm:grid-cols-3">
            <StatCard label="You own" value={money(worth.owns.total)} />
            <StatCard label="You owe" value={money(worth.owes.total)} />
            <StatCard label="Worth" value={money(worth.netWorth)} valueStyle={worth.netWorth < 0 ? "text-destructive" : undefined} />
          </div>
          <p className="text-sm" data-slot="worth-sentence">
            {`As at ${longDate}. `}
            {worth.netWorth < 0
              ? `The business owes ${inSentence(money(-worth.netWorth))} more than it owns.`
              : `After paying everything you owe, the business is worth ${inSentence(money(worth.netWorth))}.`}
          </p>
          {!worth.balanced && (
            <Alert variant="warning">
              <AlertDescription>These figures don't balance. Ask your accountant to check the books (Accountant tools → Verify books).</AlertDescription>
            </Alert>
          )}
          <div className="flex justify-end">
            <ExportMenu
              build={() =>
                layout
                  ? splitDocument({ kind: "report.balanceSheet", title: WORTH_TITLE, subtitle: `As at ${longDate}`, to, ...filters }, layout)
                  : worthDocument(worth, { to, longDate, ...filters })
              }
              onPrint={() => printDocument(`${view.business} what I own and owe ${to}`)}
            />
          </div>
          {layout ? (
            <DimensionSplitTable
              columns={layout.columns}
              groups={layout.groups}
              format={money}
              onAccount={view.openAccount ? (id) => opensAccount(id) && view.openAccount!(id) : undefined}
            />
          ) : (
            <div className="grid grid-cols-1 gap-4 lg:grid-cols-3">
              <SectionCard section={worth.owns} view={view} />
              <SectionCard section={worth.owes} view={view} />
              <SectionCard section={worth.stake} view={view} />
            </div>
          )}
          <ReportPrint
            title="What I own and owe"
            business={view.business}
            period={`As at ${longDate}`}
            sections={[printSection(worth.owns, money), printSection(worth.owes, money), printSection(worth.stake, money)]}
            result={{ label: WORTH_RESULT, amount: money.exact(worth.netWorth) }}
          />
        </div>
      )}
    </StatementBody>
  );
}
