// The budget versus actual tab: a revision and a period, three tiles, and the income
// and expense accounts with their budget, actual and variance, totals and the net;
// printable as the company's report.
import { useQuery } from "@tanstack/react-query";
import { useMemo, useState } from "react";
import {
  Alert,
  AlertDescription,
  Amount,
  Button,
  cn,
  DatePicker,
  EmptyState,
  formatLongDate,
  MINUS,
  PrintOnly,
  printDocument,
  RetryAlert,
  Select,
  Skeleton,
  StatCard,
  Switch,
  Table,
  TableCell,
  TableHead,
  TableRow,
  useExportSettings,
  type MoneyFormatter,
} from "@/kit";
import { formMessage } from "@/notify/errors";
import { useFrame } from "@/page/frame-context";
import { defaultReportBudget, fullYear, versionLabel, type Budget, type BudgetFamily } from "../budget-model";
import { budgetReportQuery, type BudgetReportRow } from "../budget-reads";
import { WORDS } from "../budget-words";
import { percentOf, percentText, periodChoices, reportView, varianceTone, type Figures, type PeriodId, type Tone, type VarianceKind } from "./report-rules";

const TONE_CLASS: Record<Tone, string> = {
  good: "text-emerald-700 dark:text-emerald-400",
  bad: "text-rose-700 dark:text-rose-400",
  neutral: "",
};

function Signed({ value, money }: { value: number; money: MoneyFormatter }) {
  return (
    <span className="whitespace-nowrap tabular-nums">
      {value > 0 ? "+" : value < 0 ? MINUS : ""}
      {money.digits(value)}
    </span>
  );
}

export function ReportTab({ families, currentYear }: { families: BudgetFamily[]; currentYear: number }) {
  const frame = useFrame();
  const { money, business } = useExportSettings();
  const versions = useMemo(() => families.flatMap((family) => family.versions), [families]);
  const [chosenId, setChosenId] = useState<string | null>(null);
  const budget = versions.find((version) => version.id === chosenId) ?? defaultReportBudget(families, currentYear);
  if (!budget) return <EmptyState bordered title={WORDS.compareNothing} />;
  return (
    <VersionReport
      key={budget.id}
      budget={budget}
      versions={versions}
      onChoose={setChosenId}
      today={frame.today}
      money={money}
      business={business}
    />
  );
}

interface VersionReportProps {
  budget: Budget;
  versions: Budget[];
  onChoose: (id: string) => void;
  today: string;
  money: MoneyFormatter;
  business: string;
}

function VersionReport({ budget, versions, onChoose, today, money, business }: VersionReportProps) {
  const choices = useMemo(() => periodChoices(budget, today), [budget, today]);
  const [periodId, setPeriodId] = useState<PeriodId>(choices[0]!.id);
  const year = fullYear(budget);
  const [picked, setPicked] = useState(year);
  const [showEmpty, setShowEmpty] = useState(false);
  const chosen = choices.find((choice) => choice.id === periodId) ?? choices[0]!;
  const range = periodId === "pick" ? picked : { from: chosen.from, to: chosen.to };
  const report = useQuery(budgetReportQuery({ id: budget.id, from: range.from, to: range.to, branch: null }));
  const view = useMemo(() => (report.data ? reportView(report.data, showEmpty) : null), [report.data, showEmpty]);
  const period = `${formatLongDate(range.from, money.locale)} – ${formatLongDate(range.to, money.locale)}`;

  return (
    <div className="flex flex-col gap-4" data-slot="budget-report">
      <div className="flex flex-wrap items-end gap-3">
        <div className="flex min-w-0 flex-col gap-1 text-sm">
          <span id="budget-report-version" className="text-muted-foreground">
            {WORDS.chooseBudget}
          </span>
          <Select
            aria-labelledby="budget-report-version"
            className="max-w-full sm:w-80"
            items={versions.map((version) => ({ value: version.id, label: versionLabel(version) }))}
            value={budget.id}
            onValueChange={onChoose}
          />
        </div>
        <div className="flex flex-col gap-1 text-sm">
          <span id="budget-report-period" className="text-muted-foreground">
            {WORDS.period}
          </span>
          <Select
            aria-labelledby="budget-report-period"
            className="w-44"
            items={choices.map((choice) => ({ value: choice.id, label: choice.label }))}
            value={chosen.id}
            onValueChange={(value) => setPeriodId(value as PeriodId)}
          />
        </div>
        {periodId === "pick" && (
          <div className="flex flex-wrap items-end gap-2">
            <DatePicker
              aria-label="From"
              className="w-40"
              value={picked.from}
              min={year.from}
              max={picked.to}
              onValueChange={(from) => from && setPicked((was) => ({ ...was, from }))}
            />
            <DatePicker
              aria-label="To"
              className="w-40"
              value={picked.to}
              min={picked.from}
              max={year.to}
              onValueChange={(to) => to && setPicked((was) => ({ ...was, to }))}
            />
          </div>
        )}
        <label className="flex items-center gap-2 text-sm">
          <Switch checked={showEmpty} onCheckedChange={setShowEmpty} aria-label={WORDS.showEmpty} />
          {WORDS.showEmpty}
        </label>
        <Button variant="outline" size="sm" className="ml-auto" disabled={!view} onClick={() => printDocument(WORDS.printTitle(business, range.from, range.to))}>
          {WORDS.print}
        </Button>
      </div>
      {budget.status === "draft" && (
        <Alert variant="info">
          <AlertDescription>{WORDS.draftNotice}</AlertDescription>
        </Alert>
      )}
      {report.isError ? (
        <RetryAlert title={WORDS.reportFailed} description={formMessage(report.error)} onRetry={() => void report.refetch()} error={report.error} />
      ) : !view ? (
        <Skeleton className="h-64 w-full" />
      ) : (
        <>
          <div className="grid grid-cols-1 gap-3 sm:grid-cols-3" data-slot="budget-report-tiles">
            <Tile label={WORDS.income} figures={view.sections[0]!.total} kind="income" money={money} />
            <Tile label={WORDS.expenses} figures={view.sections[1]!.total} kind="expense" money={money} />
            <Tile label={WORDS.net} figures={view.net} kind="net" money={money} />
          </div>
          <ReportTable view={view} money={money} />
          <PrintOnly>
            <article className="p-8 text-sm text-black">
              <h1 className="text-lg font-semibold">{`${budget.name} · ${WORDS.version(budget.version)}`}</h1>
              <p className="font-medium">{business}</p>
              <p className="mb-4">{period}</p>
              <ReportTable view={view} money={money} />
            </article>
          </PrintOnly>
        </>
      )}
    </div>
  );
}

function Tile({ label, figures, kind, money }: { label: string; figures: Figures; kind: VarianceKind; money: MoneyFormatter }) {
  const percent = figures.budget === 0 ? null : percentOf(figures.actual - figures.budget, figures.budget);
  return (
    <StatCard
      label={label}
      value={<Amount value={figures.actual} money={money} signed />}
      description={
        <>
          {WORDS.ofBudget(money(figures.budget))}
          {percent !== null && (
            <>
              {" "}
              <span className={TONE_CLASS[varianceTone(kind, figures.variance)]}>{percentText(percent)}</span>
            </>
          )}
        </>
      }
    />
  );
}

function FigureCells({ figures, kind, money }: { figures: Figures; kind: VarianceKind; money: MoneyFormatter }) {
  const tone = TONE_CLASS[varianceTone(kind, figures.variance)];
  return (
    <>
      <TableCell className="text-right">
        <Amount value={figures.budget} money={money} signed />
      </TableCell>
      <TableCell className="text-right">
        <Amount value={figures.actual} money={money} signed />
      </TableCell>
      <TableCell className={cn("text-right", tone)} data-tone={varianceTone(kind, figures.variance)}>
        <Signed value={figures.variance} money={money} />
      </TableCell>
      <TableCell className={cn("text-right tabular-nums", tone)}>{percentText(figures.percent)}</TableCell>
    </>
  );
}

const rowFigures = (row: BudgetReportRow): Figures => ({
  budget: row.budget,
  actual: row.actual,
  variance: row.variance,
  percent: row.variancePercent,
});

function ReportTable({ view, money }: { view: ReturnType<typeof reportView>; money: MoneyFormatter }) {
  return (
    <Table aria-label={WORDS.reportTab} className="min-w-[40rem]">
      <thead>
        <tr className="border-b">
          <TableHead scope="col">{WORDS.account}</TableHead>
          <TableHead scope="col" className="text-right">
            {WORDS.budget}
          </TableHead>
          <TableHead scope="col" className="text-right">
            {WORDS.actual}
          </TableHead>
          <TableHead scope="col" className="text-right">
            {WORDS.variance}
          </TableHead>
          <TableHead scope="col" className="text-right">
            {WORDS.percent}
          </TableHead>
        </tr>
      </thead>
      {view.sections.map((section) => (
        <tbody key={section.kind}>
          <tr>
            <th scope="rowgroup" colSpan={5} className="pt-4 text-left text-xs font-semibold tracking-wide text-muted-foreground uppercase">
              {section.title}
            </th>
          </tr>
          {section.rows.map((row) => (
            <TableRow key={row.accountId}>
              <TableCell>
                <span className="mr-2 font-mono text-xs text-muted-foreground">{row.code}</span>
                {row.name}
              </TableCell>
              <FigureCells figures={rowFigures(row)} kind={section.kind} money={money} />
            </TableRow>
          ))}
          <TableRow className="font-semibold">
            <TableCell>{section.title}</TableCell>
            <FigureCells figures={section.total} kind={section.kind} money={money} />
          </TableRow>
        </tbody>
      ))}
      <tbody>
        <TableRow className="border-t-2 font-semibold">
          <TableCell>{WORDS.net}</TableCell>
          <FigureCells figures={view.net} kind="net" money={money} />
        </TableRow>
      </tbody>
    </Table>
  );
}
