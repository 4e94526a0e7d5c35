// The tax screen at /tax: which taxes apply to the business, what each is expected
// to be for a period and when it is due, worked out in the page by the country
// pack's workings on balances the engine sums.
import { Children, useMemo, type ReactNode } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { Link, useSearch } from "@tanstack/react-router";
import { useBookToday } from "@/page/book-today";
import { PageHeader } from "@/page/page-header";
import { useFrame } from "@/page/frame-context";
import { formatMonth, KpiCard, KpiStrip, localeForPack, makeMoney, RetryAlert, Skeleton, type MoneyFormatter } from "@/kit";
import { useFormatDue } from "./format-due";
import type { TaxPackFunctions } from "@/workings/pack-types";
import { cardDueText, CREDIT_TEXT, headlineLine, isCredit, NO_FIGURE, type FormatDay } from "./standing";
import { KenyanViews, type TaxView } from "./kenyan-views";
import { taxFactsQuery, type TaxFacts } from "./tax-data";
import { taxPackFunctions } from "@/workings/tax-pack";
import { TaxesView } from "./taxes-view";
import type { FilingPanelSlot } from "./working-detail";
import { filingPanel } from "./filing-slot";
import { useWorkingRows, type WorkingRow } from "./working-rows";
import { headerDescription, isYearly, workingCardName } from "@/workings/workings";

const KENYAN_CARDS = 2;
const OTHER_CARDS = 3;

interface TaxSearch {
  view?: TaxView;
  open?: string;
}

function cardRows(facts: TaxFacts, rows: WorkingRow[]): WorkingRow[] {
  if (facts.packId !== "ke") return rows.slice(0, OTHER_CARDS);
  const monthly = rows.filter((row) => !isYearly(row.working));
  return (monthly.length > 0 ? monthly : rows).slice(0, KENYAN_CARDS);
}

function WorkingCard({ row, today, money, formatDue }: { row: WorkingRow; today: string; money: MoneyFormatter; formatDue: FormatDay }) {
  const headline = row.figure?.result ? headlineLine(row.figure.result) : null;
  // A credit is carried into the next return, so nothing falls due for it.
  const credit = isCredit(headline);
  return (
    <Link to={"/tax" as never} search={{ open: row.working.id } as never} className="rounded-lg focus-visible:outline-2">
      <KpiCard
        label={credit ? `${workingCardName(row.working.id)} credit` : workingCardName(row.working.id)}
        loading={row.loading}
        value={headline && headline.amount !== null ? money.exact(headline.amount) : NO_FIGURE}
        sublabel={credit ? CREDIT_TEXT : cardDueText(row.figure?.dueDate, today, formatDue)}
        wrap
      />
    </Link>
  );
}

/** The cards of the workings above the views, then any cards of other figures. */
function KpiCards({ facts, rows, money, formatDue, children }: {
  facts: TaxFacts;
  rows: WorkingRow[];
  money: MoneyFormatter;
  formatDue: FormatDay;
  children?: ReactNode;
}) {
  const cards = cardRows(facts, rows);
  const count = cards.length + Children.count(children);
  if (count === 0) return null;
  return (
    <KpiStrip columns={Math.max(count, 2)}>
      {cards.map((row) => (
        <WorkingCard key={row.working.id} row={row} today={facts.today} money={money} formatDue={formatDue} />
      ))}
      {children}
    </KpiStrip>
  );
}

function TaxBody({ pack, today, open, view, money, formatDue, filingPanel }: {
  pack: TaxPackFunctions;
  today: string;
  open: string | undefined;
  view: TaxView | undefined;
  money: MoneyFormatter;
  formatDue: FormatDay;
  filingPanel?: FilingPanelSlot;
}) {
  const client = useQueryClient();
  const facts = useQuery(taxFactsQuery(client, pack, today));
  const everyWorking = useMemo(() => facts.data?.arrangement.applying ?? [], [facts.data]);
  const rows = useWorkingRows(facts.data, pack, everyWorking);
  const month = formatMonth(today);
  if (facts.isError) {
    return (
      <>
        <PageHeader title="Tax" breadcrumb={month} />
        <RetryAlert title="Your tax figures could not be read." onRetry={() => void facts.refetch()} error={facts.error} />
      </>
    );
  }
  if (!facts.data) {
    return (
      <>
        <PageHeader title="Tax" breadcrumb={month} />
        {facts.isPending ? <Skeleton className="h-48 w-full" /> : null}
      </>
    );
  }
  const data = facts.data;
  const header = <PageHeader title="Tax" breadcrumb={month} description={headerDescription(data.arrangement.applying, data.vatRegistered, data.country)} />;
  const taxes = <TaxesView facts={data} pack={pack} rows={rows} open={open} money={money} formatDue={formatDue} filingPanel={filingPanel} />;
  const cards = (extra?: ReactNode) => (
    <KpiCards facts={data} rows={rows} money={money} formatDue={formatDue}>
      {extra}
    </KpiCards>
  );
  if (data.packId === "ke") {
    return (
      <>
        {header}
        <KenyanViews facts={data} view={view} money={money} cards={cards} taxes={taxes} />
      </>
    );
  }
  return (
    <>
      {header}
      {cards()}
      {taxes}
    </>
  );
}

export function TaxScreen() {
  const frame = useFrame();
  const today = useBookToday();
  const search = useSearch({ strict: false }) as TaxSearch;
  const company = frame.status?.company ?? null;
  const locale = localeForPack(frame.packId);
  const money = useMemo(() => makeMoney(company?.currency ?? null, locale), [company?.currency, locale]);
  const formatDue = useFormatDue(today, locale);
  return (
    <section className="mx-auto flex max-w-5xl flex-col gap-4" data-slot="tax-screen">
      <TaxBody pack={taxPackFunctions} today={today} open={search.open} view={search.view} money={money} formatDue={formatDue} filingPanel={filingPanel} />
    </section>
  );
}
