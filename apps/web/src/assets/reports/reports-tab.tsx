// The asset reports: the register by class at a date, the depreciation schedule from the
// first month not yet recorded, and the movements of a period. Each prints and exports.
import { useQuery } from "@tanstack/react-query";
import { useMemo, useState, type ReactNode } from "react";
import {
  Alert,
  AlertDescription,
  Button,
  DatePicker,
  EmptyState,
  ExportMenu,
  PeriodPicker,
  periodRange,
  PrintOnly,
  printDocument,
  Select,
  Skeleton,
  Table,
  TableCell,
  TableHead,
  TableRow,
  ToggleGroup,
  type ExportDocument,
  type PeriodValue,
} from "@/kit";
import { WORDS } from "../asset-words";
import { movementsQuery, registerQuery, runsQuery, scheduleQuery } from "../asset-reads";
import { scheduleStart } from "../months";
import { useAssetPage } from "../page/asset-page-context";
import { ALL, branchChoices, NO_BRANCH } from "../register/register-rules";
import { MOVEMENT_FIGURES, movementTable, registerByClass, scheduleTable } from "./report-rules";
import { engineSentence } from "@/notify/engine-sentence";

type Report = "register" | "schedule" | "movements";

export function ReportsTab() {
  const [report, setReport] = useState<Report>("register");
  return (
    <div className="flex flex-col gap-4">
      <div className="flex items-center gap-2">
        <span className="text-sm text-muted-foreground">{WORDS.report}</span>
        <div className="-mx-1 overflow-x-auto px-1">
          <ToggleGroup
            variant="segmented"
            size="sm"
            aria-label={WORDS.report}
            items={(["register", "schedule", "movements"] as const).map((value) => ({ value, label: WORDS.reportNames[value] }))}
            value={[report]}
            onValueChange={(value) => value[0] && setReport(value[0] as Report)}
          />
        </div>
      </div>
      {report === "register" && <RegisterReport />}
      {report === "schedule" && <ScheduleReport />}
      {report === "movements" && <MovementsReport />}
    </div>
  );
}

function ReportFrame({ title, period, controls, doc, children }: { title: string; period: string; controls: ReactNode; doc: (() => ExportDocument) | null; children: ReactNode }) {
  const page = useAssetPage();
  return (
    <div className="flex flex-col gap-3" data-slot="asset-report">
      <div className="flex flex-col gap-2 md:flex-row md:flex-wrap md:items-center md:justify-between">
        <div className="flex flex-wrap items-center gap-2">{controls}</div>
        {doc && (
          <div className="flex gap-2">
            <Button size="sm" variant="outline" onClick={() => printDocument(`${title} ${period}`)}>
              {WORDS.print}
            </Button>
            <ExportMenu build={doc} formats={["xlsx", "csv", "pdf"]} />
          </div>
        )}
      </div>
      {children}
      {doc && (
        <PrintOnly>
          <h1 className="text-lg font-semibold">{page.companyName}</h1>
          <h2 className="font-medium">{title}</h2>
          <p className="mb-4 text-sm">{period}</p>
          {children}
        </PrintOnly>
      )}
    </div>
  );
}

const Money = ({ value }: { value: number }) => {
  const { money } = useAssetPage();
  return <TableCell className="text-right whitespace-nowrap tabular-nums">{money(value)}</TableCell>;
};

function RegisterReport() {
  const page = useAssetPage();
  const [asAt, setAsAt] = useState(page.today);
  const register = useQuery(registerQuery({ asAt, classId: null, branch: null }));
  const rows = useMemo(() => register.data ?? [], [register.data]);
  const { lines, total } = useMemo(() => registerByClass(page.classes, rows), [page.classes, rows]);
  const title = WORDS.reportNames.register;
  const doc = (): ExportDocument => ({
    kind: "report.assetRegister",
    title,
    from: asAt,
    to: asAt,
    tables: [
      {
        title,
        columns: [
          { label: WORDS.class, kind: "text", weight: 2 },
          { label: WORDS.inUse, kind: "number" },
          { label: WORDS.cost, kind: "money" },
          { label: WORDS.accDepreciation, kind: "money" },
          { label: WORDS.carryingAmount, kind: "money" },
        ],
        rows: [...lines.map((l) => ({ cells: [l.name, l.inUse, l.cost, l.accumulated, l.carrying] })), { cells: [WORDS.total, total.inUse, total.cost, total.accumulated, total.carrying], style: "total" as const }],
      },
      {
        title: WORDS.assets,
        columns: [
          { label: WORDS.columns.asset, kind: "text", weight: 2 },
          { label: WORDS.columns.tag, kind: "text" },
          { label: WORDS.class, kind: "text" },
          { label: WORDS.cost, kind: "money" },
          { label: WORDS.accDepreciation, kind: "money" },
          { label: WORDS.carryingAmount, kind: "money" },
        ],
        rows: rows.filter((row) => row.status !== "reversed").map((row) => ({ cells: [row.asset.input.name, row.asset.tag, page.className(row.asset.input.classId), row.cost, row.accumulatedDepreciation, row.carryingAmount] })),
      },
    ],
  });
  return (
    <ReportFrame
      title={title}
      period={`${WORDS.asAt} ${page.day(asAt)}`}
      doc={lines.length > 0 ? doc : null}
      controls={
        <>
          <span className="text-sm text-muted-foreground">{WORDS.asAt}</span>
          <DatePicker aria-label={WORDS.asAt} value={asAt} max={page.today} onValueChange={(next) => setAsAt(next && next <= page.today ? next : page.today)} className="w-40" />
        </>
      }
    >
      {register.isPending ? (
        <Skeleton className="h-40" />
      ) : lines.length === 0 ? (
        <EmptyState bordered size="sm" title={WORDS.nothingForPeriod} />
      ) : (
        <Table>
          <thead>
            <TableRow>
              <TableHead>{WORDS.class}</TableHead>
              <TableHead className="text-right">{WORDS.inUse}</TableHead>
              <TableHead className="text-right">{WORDS.cost}</TableHead>
              <TableHead className="text-right">{WORDS.accDepreciation}</TableHead>
              <TableHead className="text-right">{WORDS.carryingAmount}</TableHead>
            </TableRow>
          </thead>
          <tbody>
            {[...lines, total].map((line) => (
              <TableRow key={line.classId || "total"} className={line === total ? "font-medium" : undefined}>
                <TableCell>{line.name}</TableCell>
                <TableCell className="text-right whitespace-nowrap tabular-nums">{line.inUse}</TableCell>
                <Money value={line.cost} />
                <Money value={line.accumulated} />
                <Money value={line.carrying} />
              </TableRow>
            ))}
          </tbody>
        </Table>
      )}
    </ReportFrame>
  );
}

const SCHEDULE_MONTHS = [12, 24, 36, 60] as const;

function ScheduleReport() {
  const page = useAssetPage();
  const [months, setMonths] = useState<number>(12);
  const runs = useQuery(runsQuery);
  const register = useQuery(registerQuery({ asAt: page.today, classId: null, branch: null }));
  const ready = runs.isSuccess && register.isSuccess;
  const first = ready ? scheduleStart(register.data.filter((row) => row.status !== "reversed"), runs.data, page.today) : null;
  const schedule = useQuery({ ...scheduleQuery(first ?? "", months), enabled: first !== null });
  const table = useMemo(() => (schedule.data ? scheduleTable(schedule.data, page.classes, register.data ?? []) : null), [schedule.data, page.classes, register.data]);
  const title = WORDS.reportNames.schedule;
  const hasData = !!table && table.total !== 0;
  const doc = (): ExportDocument => ({
    kind: "report.depreciationSchedule",
    title,
    subtitle: WORDS.projected,
    tables: [
      {
        title,
        columns: [{ label: WORDS.month, kind: "text" }, ...table!.classes.map((c) => ({ label: c.name, kind: "money" as const })), { label: WORDS.total, kind: "money" }],
        rows: [
          ...table!.months.map((m) => ({ cells: [page.month(m.period, true), ...table!.classes.map((c) => m.byClass[c.id] ?? 0), m.total] })),
          { cells: [WORDS.total, ...table!.classes.map((c) => table!.totals[c.id] ?? 0), table!.total], style: "total" as const },
        ],
      },
    ],
  });
  return (
    <ReportFrame
      title={title}
      period={first ? `${WORDS.fromMonth(page.month(first))} · ${WORDS.months(months)}` : ""}
      doc={hasData ? doc : null}
      controls={
        <>
          {first && <span className="text-sm">{WORDS.fromMonth(page.month(first))}</span>}
          <Select aria-label={WORDS.monthsLabel} items={SCHEDULE_MONTHS.map((n) => ({ value: String(n), label: WORDS.months(n) }))} value={String(months)} onValueChange={(value) => setMonths(Number(value))} className="w-36" />
        </>
      }
    >
      {schedule.isError ? (
        <Alert variant="destructive">
          <AlertDescription>{engineSentence(schedule.error)}</AlertDescription>
        </Alert>
      ) : !table ? (
        <Skeleton className="h-40" />
      ) : !hasData ? (
        <EmptyState bordered size="sm" title={WORDS.nothingForPeriod} />
      ) : (
        <>
          <Table compact data-slot="asset-schedule">
            <thead>
              <TableRow>
                <TableHead>{WORDS.month}</TableHead>
                {table.classes.map((c) => (
                  <TableHead key={c.id} className="text-right">
                    {c.name}
                  </TableHead>
                ))}
                <TableHead className="text-right">{WORDS.total}</TableHead>
              </TableRow>
            </thead>
            <tbody>
              {table.months.map((m) => (
                <TableRow key={m.period}>
                  <TableCell>{page.month(m.period, true)}</TableCell>
                  {table.classes.map((c) => (
                    <Money key={c.id} value={m.byClass[c.id] ?? 0} />
                  ))}
                  <Money value={m.total} />
                </TableRow>
              ))}
              <TableRow className="font-medium">
                <TableCell>{WORDS.total}</TableCell>
                {table.classes.map((c) => (
                  <Money key={c.id} value={table.totals[c.id] ?? 0} />
                ))}
                <Money value={table.total} />
              </TableRow>
            </tbody>
          </Table>
          <p className="text-xs text-muted-foreground">{WORDS.projected}</p>
        </>
      )}
    </ReportFrame>
  );
}

function MovementsReport() {
  const page = useAssetPage();
  const [period, setPeriod] = useState<PeriodValue>(() => ({ preset: "this-year", ...periodRange("this-year", page.today, page.fiscalYearStart) }));
  const [classId, setClassId] = useState(ALL);
  const [branch, setBranch] = useState(ALL);
  const [grouping, setGrouping] = useState<"class" | "asset">("class");
  const atEnd = useQuery(registerQuery({ asAt: period.to, classId: null, branch: null }));
  const movements = useQuery(movementsQuery({ from: period.from, to: period.to, classId: classId || null, branch: branch && branch !== NO_BRANCH ? branch : null }));
  const table = useMemo(() => (movements.data ? movementTable(movements.data, atEnd.data ?? [], page.classes, grouping) : null), [movements.data, atEnd.data, page.classes, grouping]);
  const title = WORDS.reportNames.movements;
  const periodText = `${page.day(period.from)} – ${page.day(period.to)}`;
  const branches = branchChoices(atEnd.data ?? [], page.branchName).filter((c) => c.value !== NO_BRANCH);
  const figureLabel = (figure: (typeof MOVEMENT_FIGURES)[number]) => WORDS.movementColumns[figure];
  const doc = (): ExportDocument => ({
    kind: "report.assetMovements",
    title,
    from: period.from,
    to: period.to,
    tables: [
      {
        title,
        columns: [{ label: grouping === "class" ? WORDS.class : WORDS.columns.asset, kind: "text", weight: 2 }, ...MOVEMENT_FIGURES.map((f) => ({ label: figureLabel(f), kind: "money" as const }))],
        rows: [...table!.lines, table!.total].map((line) => ({ cells: [line.label, ...MOVEMENT_FIGURES.map((f) => line.figures[f])], style: line === table!.total ? ("total" as const) : undefined })),
      },
    ],
  });
  return (
    <ReportFrame
      title={title}
      period={periodText}
      doc={table && table.lines.length > 0 ? doc : null}
      controls={
        <>
          <PeriodPicker value={period} onChange={setPeriod} today={page.today} fiscalYearStart={page.fiscalYearStart} locale={page.locale} />
          {page.classes.length > 1 && <Select aria-label={WORDS.class} items={[{ value: ALL, label: WORDS.allClasses }, ...page.classes.map((c) => ({ value: c.id ?? "", label: c.name }))]} value={classId} onValueChange={setClassId} className="w-40" />}
          {branches.length > 1 && <Select aria-label={WORDS.branch} items={branches} value={branch} onValueChange={setBranch} className="w-40" />}
          <ToggleGroup
            variant="segmented"
            size="sm"
            aria-label={WORDS.group}
            items={[
              { value: "class", label: WORDS.byClass },
              { value: "asset", label: WORDS.byAsset },
            ]}
            value={[grouping]}
            onValueChange={(value) => value[0] && setGrouping(value[0] as "class" | "asset")}
          />
        </>
      }
    >
      {movements.isError ? (
        <Alert variant="destructive">
          <AlertDescription>{engineSentence(movements.error)}</AlertDescription>
        </Alert>
      ) : !table ? (
        <Skeleton className="h-40" />
      ) : table.lines.length === 0 ? (
        <EmptyState bordered size="sm" title={WORDS.nothingForPeriod} />
      ) : (
        <Table compact data-slot="asset-movements">
          <thead>
            <TableRow>
              <TableHead>{grouping === "class" ? WORDS.class : WORDS.columns.asset}</TableHead>
              {MOVEMENT_FIGURES.map((f) => (
                <TableHead key={f} className="text-right">
                  {figureLabel(f)}
                </TableHead>
              ))}
            </TableRow>
          </thead>
          <tbody>
            {[...table.lines, table.total].map((line) => (
              <TableRow key={line.key} className={line === table.total ? "font-medium" : undefined}>
                <TableCell>{line.label}</TableCell>
                {MOVEMENT_FIGURES.map((f) => (
                  <Money key={f} value={line.figures[f]} />
                ))}
              </TableRow>
            ))}
          </tbody>
        </Table>
      )}
    </ReportFrame>
  );
}
