// The reports screen: plain-language reports of the period in tabs, each narrowed to a
// branch, department or project where it can be, rows that open an account's
// transactions, exports and print-outs. The tab and the period live in the address.
import { useEffect, useMemo, useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { useNavigate, useSearch } from "@tanstack/react-router";
import { useBookToday } from "@/page/book-today";
import { recordEvent } from "@/base/telemetry";
import { PageHeader } from "@/page/page-header";
import { AskAboutPage } from "@/page/ask-about";
import { useFrame } from "@/page/frame-context";
import {
  localeForPack,
  PeriodPicker,
  ReportScopeBar,
  scopeSummary,
  Tabs,
  useDimensions,
  useExportSettings,
  useMethodsGranted,
  useReportScope,
  type PeriodValue,
} from "@/kit";
import { PayablesTab, ReceivablesTab } from "./aged-tab";
import { BreakdownTab, useBreakdownAllowed } from "./breakdown-tab";
import { FeaturesTab, useFeatureReports } from "./features-tab";
import { DrillDownDialog, type DrillAccount } from "./drill-down";
import { MonthsTab } from "./months-tab";
import { comparisonPeriod, periodText, reportPeriod, type PeriodSearch } from "./periods";
import type { ReportView } from "./report-view";
import { rowName } from "./statements";
import { ProfitTab, WorthTab } from "./statement-tabs";
import { accountsQuery } from "@/books/book-reads";

export type ReportTab = "profit" | "worth" | "months" | "receivables" | "payables" | "breakdown" | "features";

interface ReportsSearch extends PeriodSearch {
  view?: string;
}

const TAB_LABELS: Record<ReportTab, string> = {
  profit: "Did I make money?",
  worth: "What I own & owe",
  months: "Month by month",
  receivables: "Who owes me",
  payables: "Who I owe",
  breakdown: "Sales & purchases",
  features: "Features",
};

/** The report id usage telemetry counts a view under. */
export const TELEMETRY_REPORTS: Record<ReportTab, "profit_loss" | "balance_sheet" | "other"> = {
  profit: "profit_loss",
  worth: "balance_sheet",
  months: "other",
  receivables: "other",
  payables: "other",
  breakdown: "other",
  features: "other",
};

const PERIOD_TABS: ReadonlySet<ReportTab> = new Set(["profit", "worth", "months", "breakdown", "features"]);
const SCOPE_TABS: ReadonlySet<ReportTab> = new Set(["profit", "worth", "months", "payables"]);
const SPLIT_TABS: ReadonlySet<ReportTab> = new Set(["profit", "worth"]);

/** What the page's launcher asks about the report on screen. */
export function reportQuestion(report: string, period: string | null): string {
  return period ? `Explain the “${report}” report for ${period} in plain words.` : `Explain the “${report}” report in plain words.`;
}

/** The address's search for a tab and a period, defaults left out. */
export function reportsSearch(tab: ReportTab, period: PeriodValue): Record<string, string> {
  return {
    ...(tab === "profit" ? {} : { view: tab }),
    ...(period.preset === "this-month" ? {} : { preset: period.preset }),
    ...(period.preset === "custom" ? { from: period.from, to: period.to } : {}),
  };
}

export function ReportsScreen() {
  const frame = useFrame();
  const today = useBookToday();
  const search = useSearch({ strict: false }) as ReportsSearch;
  const navigate = useNavigate();
  const { money, business } = useExportSettings();
  const locale = localeForPack(frame.packId);
  const company = frame.status?.company ?? null;
  const fiscalYearStart = typeof company?.fiscalYearStart === "string" ? company.fiscalYearStart : "01-01";
  const dimensions = useDimensions();
  const [scope, setScope] = useReportScope();
  const [drill, setDrill] = useState<string | null>(null);

  const statements = useMethodsGranted(["listAccounts", "balances"]);
  const featureReports = useFeatureReports();
  const shown: Record<ReportTab, boolean> = {
    profit: statements,
    worth: statements,
    months: useMethodsGranted("monthlyTotals"),
    receivables: useMethodsGranted("agedReceivables"),
    payables: useMethodsGranted("agedPayables"),
    breakdown: useBreakdownAllowed(),
    features: featureReports.length > 0,
  };
  const tabs = (Object.keys(TAB_LABELS) as ReportTab[]).filter((tab) => shown[tab]);
  const tab: ReportTab = tabs.includes(search.view as ReportTab) ? (search.view as ReportTab) : "profit";
  const period = useMemo(() => reportPeriod(search, today, fiscalYearStart), [search, today, fiscalYearStart]);
  const drillAllowed = useMethodsGranted("moneyHistory");

  useEffect(() => {
    recordEvent("report_viewed", { report: TELEMETRY_REPORTS[tab] });
  }, [tab]);

  const accounts = useQuery({ ...accountsQuery, enabled: drill !== null });
  const drillAccount = useMemo<DrillAccount | null>(() => {
    const found = drill ? accounts.data?.find((account) => account.id === drill) : undefined;
    return found ? { id: found.id, name: rowName({ accountId: found.id, name: found.name }), type: found.type } : null;
  }, [drill, accounts.data]);

  const view: ReportView = {
    period,
    periodText: periodText(period, fiscalYearStart, locale),
    comparison: comparisonPeriod(period),
    scope,
    filters: scopeSummary(scope, dimensions.all, dimensions.locations),
    money,
    locale,
    business,
    today,
    ...(drillAllowed
      ? {
          openAccount: (accountId: string) => {
            recordEvent("report_viewed", { report: "ledger" });
            setDrill(accountId);
          },
        }
      : {}),
  };

  const go = (nextTab: ReportTab, nextPeriod: PeriodValue) =>
    void navigate({ to: "/reports", search: reportsSearch(nextTab, nextPeriod) as never, replace: true });

  const body = {
    profit: <ProfitTab view={view} />,
    worth: <WorthTab view={view} />,
    months: <MonthsTab view={view} />,
    receivables: <ReceivablesTab view={view} />,
    payables: <PayablesTab view={view} />,
    breakdown: <BreakdownTab view={view} />,
    features: featureReports.length > 0 ? <FeaturesTab view={view} reports={featureReports} /> : null,
  }[tab];

  return (
    <section className="mx-auto flex max-w-5xl flex-col gap-4" data-slot="reports-screen">
      <PageHeader title="Reports" actions={<AskAboutPage prompt={reportQuestion(TAB_LABELS[tab], PERIOD_TABS.has(tab) ? view.periodText : null)} />} />
      <div className="-mx-1 overflow-x-auto px-1">
        <Tabs
          className="w-max whitespace-nowrap"
          listLabel="Report"
          selectedId={`report-${tab}`}
          onSelect={(id) => go(id.slice("report-".length) as ReportTab, period)}
          items={tabs.map((id) => ({ id: `report-${id}`, label: TAB_LABELS[id] }))}
        />
      </div>
      <div className="flex min-w-0 flex-wrap items-end gap-3">
        {PERIOD_TABS.has(tab) && (
          <PeriodPicker
            className="-mx-1 max-w-full overflow-x-auto px-1 pb-1"
            value={period} onChange={(next) => go(tab, next)}
            today={today}
            fiscalYearStart={fiscalYearStart}
            locale={locale}
          />
        )}
        {SCOPE_TABS.has(tab) && <ReportScopeBar value={scope} onChange={setScope} split={SPLIT_TABS.has(tab)} />}
      </div>
      <div role="tabpanel" aria-label={TAB_LABELS[tab]}>
        {body}
      </div>
      {drillAccount && <DrillDownDialog key={drillAccount.id} account={drillAccount} view={view} onClose={() => setDrill(null)} />}
    </section>
  );
}
