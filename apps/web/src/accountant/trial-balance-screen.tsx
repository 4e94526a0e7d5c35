// The trial balance at a date, narrowed or split by dimension, with the verify card
// under it; and the verify screen, which is that card on its own.
import { useEffect, useMemo, useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { useBookToday } from "@/page/book-today";
import { recordEvent } from "@/base/telemetry";
import { db } from "@/engine/client";
import { PageHeader } from "@/page/page-header";
import { useFrame } from "@/page/frame-context";
import {
  Alert,
  AlertDescription,
  buildTrialBalanceSplit,
  DatePicker,
  EmptyState,
  ExportMenu,
  formatLongDate,
  localeForPack,
  makeMoney,
  printDocument,
  PrintOnly,
  ReportScopeBar,
  scopeSummary,
  scopeToReportOptions,
  Skeleton,
  useDimensions,
  useReportScope,
  type DimensionReport,
  type MoneyFormatter,
  type TrialBalanceLike,
} from "@/kit";
import type { TrialBalance } from "@/wasm/core";
import { AccountantNav } from "./accountant-nav";
import { buildTrialBalance, trialBalanceDocument, type SignedBalance } from "@/books/reports/trial-balance";
import { TrialBalanceSplitTable } from "./trial-balance-split-table";
import { VerifyCard } from "./verify-card";
import { accountsQuery } from "@/books/book-reads";
import { balancesQuery } from "@/page/shared-reads";

const NUMBER = "px-3 py-2 text-right tabular-nums whitespace-nowrap";

function TrialBalanceTable({ trial, money }: { trial: TrialBalance; money: MoneyFormatter }) {
  const side = (amount: number) => (amount === 0 ? "" : money.exact(amount));
  return (
    <div className="overflow-x-auto">
      <table className="w-full border-collapse text-sm" data-slot="trial-balance-table">
        <thead>
          <tr className="border-b text-left">
            <th scope="col" className="px-3 py-2 font-medium">
              Code
            </th>
            <th scope="col" className="px-3 py-2 font-medium">
              Account
            </th>
            <th scope="col" className={`${NUMBER} font-medium`}>
              Debit
            </th>
            <th scope="col" className={`${NUMBER} font-medium`}>
              Credit
            </th>
          </tr>
        </thead>
        <tbody>
          {trial.rows.map((row) => (
            <tr key={row.accountId} className="border-b border-border/50">
              <td className="px-3 py-2 font-mono">{row.code}</td>
              <td className="px-3 py-2">{row.name}</td>
              <td className={NUMBER}>{side(row.debit)}</td>
              <td className={NUMBER}>{side(row.credit)}</td>
            </tr>
          ))}
        </tbody>
        <tfoot>
          <tr className="border-t-2 font-semibold">
            <th scope="row" colSpan={2} className="px-3 py-2 text-left">
              Totals
            </th>
            <td className={NUMBER}>{money.exact(trial.totalDebit)}</td>
            <td className={NUMBER}>{money.exact(trial.totalCredit)}</td>
          </tr>
        </tfoot>
      </table>
    </div>
  );
}

export function TrialBalanceScreen() {
  const frame = useFrame();
  const today = useBookToday();
  const company = frame.status?.company ?? null;
  const locale = localeForPack(frame.packId);
  const money = useMemo(() => makeMoney(company?.currency ?? null, locale), [company?.currency, locale]);
  const dimensions = useDimensions();
  const [asAt, setAsAt] = useState<string | null>(null);
  useEffect(() => recordEvent("report_viewed", { report: "trial_balance" }), []);
  const to = asAt ?? today;
  const [scope, setScope] = useReportScope();
  const split = scope.split !== null;
  const options = scopeToReportOptions(scope);

  const accounts = useQuery(accountsQuery);
  const balances = useQuery({ ...balancesQuery<SignedBalance[]>({ to }, options), enabled: !split });
  const splitReport = useQuery({
    queryKey: ["db", "trialBalance", to, options],
    queryFn: () => db.trialBalance({ to }, options) as Promise<DimensionReport<TrialBalanceLike>>,
    enabled: split,
  });

  const trial = useMemo(
    () => (accounts.data && balances.data ? buildTrialBalance(accounts.data, balances.data) : null),
    [accounts.data, balances.data],
  );
  const splitTable = useMemo(() => (split && splitReport.data ? buildTrialBalanceSplit(splitReport.data) : null), [split, splitReport.data]);

  const longDate = formatLongDate(to, locale);
  const business = company?.name ?? "";
  const totals = split ? splitTable?.total : trial ? { debit: trial.totalDebit, credit: trial.totalCredit } : undefined;
  const balanced = split ? totals !== undefined && totals.debit === totals.credit : trial?.balanced;
  const failed = accounts.error ?? (split ? splitReport.error : balances.error);

  let body;
  if (failed) {
    body = (
      <Alert variant="destructive">
        <AlertDescription>The trial balance could not be read. Try again.</AlertDescription>
      </Alert>
    );
  } else if (split ? !splitTable : !trial) {
    body = <Skeleton className="h-48 w-full" />;
  } else if (splitTable) {
    body = <TrialBalanceSplitTable split={splitTable} format={money.exact} />;
  } else if (trial!.rows.length === 0) {
    body = <EmptyState bordered size="sm" title="No balances at this date." />;
  } else {
    body = (
      <>
        <TrialBalanceTable trial={trial!} money={money} />
        <PrintOnly>
          <article>
            <h1 className="text-xl font-semibold">{business}</h1>
            <p className="mb-4">{`Trial balance · ${longDate}`}</p>
            <TrialBalanceTable trial={trial!} money={money} />
          </article>
        </PrintOnly>
      </>
    );
  }

  const exportMenu =
    !split && trial && trial.rows.length > 0 ? (
      <ExportMenu
        build={() => trialBalanceDocument(trial, { to, longDate, filters: scopeSummary(scope, dimensions.all, dimensions.locations) })}
        onPrint={() => printDocument(`${business} trial balance ${to}`)}
      />
    ) : null;

  return (
    <section className="mx-auto flex max-w-5xl flex-col gap-4">
      <AccountantNav />
      <PageHeader title="Trial balance" actions={exportMenu} />
      <div className="flex flex-wrap items-end gap-3">
        <div className="flex flex-col gap-1 text-sm">
          <span id="trial-balance-as-at" className="text-muted-foreground">
            As at
          </span>
          <DatePicker
            aria-labelledby="trial-balance-as-at"
            className="w-48"
            value={to}
            max={today}
            formatDate={(date) => formatLongDate(date, locale)}
            onValueChange={(value) => setAsAt(value)}
          />
        </div>
        <ReportScopeBar value={scope} onChange={setScope} />
      </div>
      {balanced !== undefined && totals && (
        <Alert variant={balanced ? "success" : "destructive"}>
          <AlertDescription>
            {balanced
              ? "Debits equal credits."
              : `Out of balance by ${money.exact(Math.abs(totals.debit - totals.credit))}. Run Verify books and talk to support.`}
          </AlertDescription>
        </Alert>
      )}
      {body}
      <VerifyCard />
    </section>
  );
}

export function VerifyScreen() {
  return (
    <section className="mx-auto flex max-w-2xl flex-col gap-4">
      <AccountantNav />
      <PageHeader title="Verify books" />
      <VerifyCard />
    </section>
  );
}
