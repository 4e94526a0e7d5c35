// The register at a date: filters, the summary over assets in use, the table with each
// asset's actions, and its exports.
import { useQuery } from "@tanstack/react-query";
import { useMemo, useState } from "react";
import { db } from "@/engine/client";
import {
  Badge,
  Button,
  Card,
  CardContent,
  DatePicker,
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuTrigger,
  EmptyState,
  ExportMenu,
  Input,
  RetryAlert,
  Select,
  Skeleton,
  Table,
  TableCell,
  TableHead,
  TableRow,
  ToggleGroup,
  useWriteGate,
  type EngineFileExport,
  type ExportDocument,
} from "@/kit";
import { SearchIcon } from "@/kit/icons";
import type { AssetRow } from "../asset-types";
import { WORDS } from "../asset-words";
import { registerQuery, runsQuery } from "../asset-reads";
import { missingUpToLastMonth } from "../months";
import { useAssetPage } from "../page/asset-page-context";
import type { Open } from "../page/assets-page";
import { ALL, branchChoices, NO_BRANCH, OPEN_FILTER, shownStatuses, statusCounts, summarise, visibleRows, type RegisterFilter, type StatusFilter } from "./register-rules";

export function StatusBadge({ status }: { status: AssetRow["status"] }) {
  if (status === "active") return null;
  return <Badge variant={status === "reversed" ? "outline" : "secondary"}>{WORDS.statusBadge[status]}</Badge>;
}

export function RegisterTab({ onOpen, onAdd, noClasses }: { onOpen: (open: Open) => void; onAdd: () => void; noClasses: boolean }) {
  const page = useAssetPage();
  const { today, money } = page;
  const [asAt, setAsAt] = useState(today);
  const [filter, setFilter] = useState<RegisterFilter>({ ...OPEN_FILTER, status: "active" });
  const register = useQuery(registerQuery({ asAt, classId: null, branch: null }));
  // The warning of unrecorded months weighs the register as it stands today.
  const current = useQuery({ ...registerQuery({ asAt: today, classId: null, branch: null }), enabled: register.isSuccess });
  const runs = useQuery({ ...runsQuery, enabled: register.isSuccess });
  const moveGate = useWriteGate(["transferAsset"]);
  const disposeGate = useWriteGate(["disposeAsset"]);
  const addGate = useWriteGate(["createAsset"]);

  const rows = useMemo(() => register.data ?? [], [register.data]);
  const counts = useMemo(() => statusCounts(rows), [rows]);
  const shown = useMemo(() => visibleRows(rows, filter, page.branchName), [rows, filter, page.branchName]);
  // The summary weighs the assets in use under the class, branch and search filters, whatever status is shown.
  const summary = useMemo(() => summarise(visibleRows(rows, { ...filter, status: "active" }, page.branchName)), [rows, filter, page.branchName]);
  const missing = useMemo(
    () => (current.data && runs.data ? missingUpToLastMonth(current.data.filter((row) => row.status !== "reversed"), runs.data, today) : []),
    [current.data, runs.data, today],
  );
  const set = (next: Partial<RegisterFilter>) => setFilter((old) => ({ ...old, ...next }));
  const clear = () => {
    setFilter(OPEN_FILTER);
    setAsAt(today);
  };

  const filterWords = [
    `${WORDS.asAt} ${page.day(asAt)}`,
    filter.classId ? page.className(filter.classId) : "",
    filter.branch ? (filter.branch === NO_BRANCH ? WORDS.noBranch : page.branchName(filter.branch)) : "",
    WORDS.statusFilters[filter.status],
    filter.search.trim() ? `Search: ${filter.search.trim()}` : "",
  ]
    .filter(Boolean)
    .join(" · ");

  const listDocument = (): ExportDocument => ({
    kind: "list.assets",
    title: "Asset register",
    from: asAt,
    to: asAt,
    filters: filterWords,
    tables: [
      {
        title: "Asset register",
        columns: [
          { label: WORDS.columns.asset, kind: "text", weight: 3 },
          { label: WORDS.columns.tag, kind: "text" },
          { label: WORDS.columns.class, kind: "text", weight: 2 },
          { label: WORDS.columns.branch, kind: "text" },
          { label: WORDS.columns.acquired, kind: "date" },
          { label: WORDS.cost, kind: "money" },
          { label: WORDS.accDepreciation, kind: "money" },
          { label: WORDS.carryingAmount, kind: "money" },
        ],
        rows: shown.map((row) => ({
          cells: [row.asset.input.name, row.asset.tag, page.className(row.asset.input.classId), row.branch ? page.branchName(row.branch) : "", row.asset.input.acquisitionDate, row.cost, row.accumulatedDepreciation, row.carryingAmount],
        })),
      },
    ],
  });

  const engineExports: EngineFileExport[] = [
    {
      label: WORDS.exportImportColumns,
      kind: "list.assets",
      range: { from: asAt, to: asAt },
      file: async () => {
        const text = String(
          (await db.assetExportCsv({ asAt, classId: filter.classId || null, branch: filter.branch && filter.branch !== NO_BRANCH ? filter.branch : null })) ?? "",
        );
        return { name: `asset-register-${asAt}.csv`, text, rows: Math.max(0, text.split(/\r?\n/).filter(Boolean).length - 1) };
      },
    },
  ];

  if (register.isPending) return <Skeleton className="h-64" />;
  if (register.isError) return <RetryAlert title={WORDS.loadFailed} onRetry={() => void register.refetch()} error={register.error} />;

  if (rows.length === 0 && asAt >= today) {
    return (
      <EmptyState
        bordered
        title={WORDS.noAssets}
        description={noClasses ? WORDS.classesFirst : undefined}
        action={
          noClasses ? (
            <Button onClick={() => page.go("classes")}>{WORDS.setUpClasses}</Button>
          ) : addGate !== "hidden" ? (
            <Button disabled={addGate !== "ready"} onClick={onAdd}>
              {WORDS.addAsset}
            </Button>
          ) : undefined
        }
      />
    );
  }

  const classItems = [{ value: ALL, label: WORDS.allClasses }, ...page.classes.map((c) => ({ value: c.id ?? "", label: c.name }))];
  const branchItems = branchChoices(rows, page.branchName);

  return (
    <div className="flex flex-col gap-4">
      <Card data-slot="asset-summary">
        <CardContent className="flex flex-col gap-3 md:flex-row md:items-end md:justify-between">
          <div>
            <p className="text-sm text-muted-foreground">{WORDS.carryingAmount}</p>
            <p className="text-3xl font-semibold tabular-nums">{money(summary.carrying)}</p>
            <p className="text-sm text-muted-foreground">{WORDS.inUseLine(summary.count, page.day(asAt))}</p>
          </div>
          <dl className="grid grid-cols-2 gap-x-6 gap-y-1 text-sm">
            <dt className="text-muted-foreground">{WORDS.cost}</dt>
            <dd className="text-right whitespace-nowrap tabular-nums">{money(summary.cost)}</dd>
            <dt className="text-muted-foreground">{WORDS.accDepreciation}</dt>
            <dd className="text-right whitespace-nowrap tabular-nums">{money(summary.accumulated)}</dd>
          </dl>
        </CardContent>
        {missing.length > 0 && (
          <CardContent className="flex flex-wrap items-center gap-2" data-slot="missing-depreciation">
            <Badge variant="warning">
              {WORDS.notRecorded}
              {page.month(missing[0]!)}
              {missing.length > 1 ? ` – ${page.month(missing.at(-1)!)}` : ""}
            </Badge>
            <Button variant="link" size="sm" onClick={() => page.go("depreciation")}>
              {WORDS.recordDepreciation}
            </Button>
          </CardContent>
        )}
      </Card>

      <div className="flex flex-col gap-2 md:flex-row md:flex-wrap md:items-center">
        <div className="contents">
          <div role="search" className="relative md:w-64">
            <SearchIcon className="pointer-events-none absolute top-1/2 left-2.5 size-4 -translate-y-1/2 text-muted-foreground" />
            <Input type="search" value={filter.search} onChange={(event) => set({ search: event.target.value })} placeholder={WORDS.search} aria-label={WORDS.search} className="pl-8" />
          </div>
          <div className="flex flex-wrap items-center gap-2">
            <span className="text-sm text-muted-foreground">{WORDS.asAt}</span>
            <DatePicker aria-label={WORDS.asAt} value={asAt} max={today} onValueChange={(next) => setAsAt(next && next <= today ? next : today)} className="w-40" />
            {page.classes.length > 1 && <Select aria-label={WORDS.columns.class} items={classItems} value={filter.classId} onValueChange={(classId) => set({ classId })} className="w-40" />}
            {branchItems.length > 2 && <Select aria-label={WORDS.columns.branch} items={branchItems} value={filter.branch} onValueChange={(branch) => set({ branch })} className="w-40" />}
          </div>
          <div className="-mx-1 overflow-x-auto px-1">
            <ToggleGroup
              variant="segmented"
              size="sm"
              aria-label={WORDS.show}
              items={shownStatuses(counts, filter.status).map((value) => ({ value, label: `${WORDS.statusFilters[value]} ${counts[value]}` }))}
              value={[filter.status]}
              onValueChange={(value) => value[0] && set({ status: value[0] as StatusFilter })}
            />
          </div>
        </div>
        <div className="md:ml-auto">
          <ExportMenu build={listDocument} extra={engineExports} />
        </div>
      </div>

      {shown.length === 0 ? (
        <EmptyState bordered size="sm" title={WORDS.noMatch} action={<Button variant="outline" onClick={clear}>{WORDS.clearFilters}</Button>} />
      ) : (
        <Table>
          <thead>
            <TableRow>
              <TableHead>{WORDS.columns.asset}</TableHead>
              <TableHead className="hidden md:table-cell">{WORDS.columns.class}</TableHead>
              <TableHead className="hidden lg:table-cell">{WORDS.columns.branch}</TableHead>
              <TableHead className="hidden lg:table-cell">{WORDS.columns.heldBy}</TableHead>
              <TableHead className="hidden md:table-cell">{WORDS.columns.acquired}</TableHead>
              <TableHead className="hidden text-right md:table-cell">{WORDS.cost}</TableHead>
              <TableHead className="hidden text-right md:table-cell">{WORDS.accDepreciation}</TableHead>
              <TableHead className="text-right">{WORDS.carryingAmount}</TableHead>
              <TableHead>
                <span className="sr-only">Actions</span>
              </TableHead>
            </TableRow>
          </thead>
          <tbody>
            {shown.map((row) => (
              <TableRow key={row.asset.id} className="cursor-pointer" onClick={() => onOpen({ kind: "details", row })}>
                <TableCell>
                  <div className="flex flex-wrap items-center gap-2 font-medium">
                    {row.asset.input.name}
                    <StatusBadge status={row.status} />
                  </div>
                  <div className="text-xs text-muted-foreground">{row.asset.tag}</div>
                </TableCell>
                <TableCell className="hidden md:table-cell">{page.className(row.asset.input.classId) || row.asset.policy.name}</TableCell>
                <TableCell className="hidden lg:table-cell">{row.branch ? page.branchName(row.branch) : ""}</TableCell>
                <TableCell className="hidden lg:table-cell">{row.asset.input.custodianEmployee ? page.holderName(row.asset.input.custodianEmployee) : ""}</TableCell>
                <TableCell className="hidden md:table-cell">{page.day(row.asset.input.acquisitionDate)}</TableCell>
                <TableCell className="hidden text-right whitespace-nowrap tabular-nums md:table-cell">{money(row.cost)}</TableCell>
                <TableCell className="hidden text-right whitespace-nowrap tabular-nums md:table-cell">{money(row.accumulatedDepreciation)}</TableCell>
                <TableCell className="text-right whitespace-nowrap tabular-nums">{money(row.carryingAmount)}</TableCell>
                <TableCell onClick={(event) => event.stopPropagation()}>
                  <DropdownMenu>
                    <DropdownMenuTrigger>
                      <Button size="icon-sm" variant="ghost" aria-label={WORDS.actionsFor(row.asset.input.name)}>
                        ⋯
                      </Button>
                    </DropdownMenuTrigger>
                    <DropdownMenuContent aria-label={WORDS.actionsFor(row.asset.input.name)}>
                      <DropdownMenuItem onSelect={() => onOpen({ kind: "details", row })}>{WORDS.details}</DropdownMenuItem>
                      {row.status === "active" && moveGate !== "hidden" && (
                        <DropdownMenuItem disabled={moveGate !== "ready"} onSelect={() => onOpen({ kind: "move", row })}>
                          {WORDS.moveBranch}
                        </DropdownMenuItem>
                      )}
                      {row.status === "active" && disposeGate !== "hidden" && (
                        <DropdownMenuItem disabled={disposeGate !== "ready"} onSelect={() => onOpen({ kind: "dispose", row })}>
                          {WORDS.sellOrWriteOff}
                        </DropdownMenuItem>
                      )}
                    </DropdownMenuContent>
                  </DropdownMenu>
                </TableCell>
              </TableRow>
            ))}
          </tbody>
        </Table>
      )}
    </div>
  );
}
