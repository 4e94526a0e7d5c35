// Monthly depreciation: the month's preview with changed charges, recording it (or the
// months missed before it, in order), undoing runs, and the list of runs.
import { useQuery } from "@tanstack/react-query";
import { Link } from "@tanstack/react-router";
import { useMemo, useState } from "react";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import {
  Alert,
  AlertDescription,
  Badge,
  Button,
  Card,
  CardContent,
  CardHeader,
  CardTitle,
  DisabledReason,
  EmptyState,
  NoteDialog,
  OfflineReason,
  RetryAlert,
  Select,
  Skeleton,
  Table,
  TableCell,
  TableHead,
  TableRow,
  Tip,
  ToggleGroup,
  useConfirm,
  useWriteGate,
} from "@/kit";
import { toast } from "@/notify/notify";
import type { AssetRow, DepreciationItem, DepreciationRun } from "../asset-types";
import { WORDS } from "../asset-words";
import { previewQuery, registerQuery, runsQuery } from "../asset-reads";
import { defaultDepreciationMonth, lastDayOf, monthOf, shiftMonth, unrecordedBefore } from "../months";
import { useAssetPage } from "../page/asset-page-context";
import { OverrideDialog } from "./override-dialog";
import { byClass, chargedCount, isChanged, laterRunStands, latestRun, mentionsClosing, missingWarning, overridesToSend, pickerMonths, runOf, runsPanel, type OverrideDraft } from "./depreciation-rules";
import { engineSentence } from "@/notify/engine-sentence";

export function DepreciationTab({ onAdd, noClasses }: { onAdd: () => void; noClasses: boolean }) {
  const page = useAssetPage();
  const thisMonth = monthOf(page.today);
  const register = useQuery(registerQuery({ asAt: lastDayOf(thisMonth), classId: null, branch: null }));
  const runs = useQuery(runsQuery);
  const rows = useMemo(() => (register.data ?? []).filter((row) => row.status !== "reversed"), [register.data]);
  const [chosen, setChosen] = useState<string | null>(null);
  const month = chosen ?? (register.data && runs.data ? defaultDepreciationMonth(rows, runs.data, page.today, page.startDate) : null);
  // The month opened on stays chosen: recording it shows it recorded rather than moving on.
  if (chosen === null && month !== null) setChosen(month);

  if (register.isPending || runs.isPending) return <Skeleton className="h-64" />;
  if (register.isError || runs.isError) return <RetryAlert title={WORDS.loadFailed} onRetry={() => void Promise.all([register.refetch(), runs.refetch()])} error={register.error ?? runs.error} />;
  if (rows.length === 0) {
    return (
      <EmptyState
        bordered
        title={WORDS.noAssets}
        description={WORDS.noAssetsHint}
        action={noClasses ? <Button onClick={() => page.go("classes")}>{WORDS.setUpClasses}</Button> : <Button onClick={onAdd}>{WORDS.addAsset}</Button>}
      />
    );
  }
  return <MonthView key={month!} month={month!} onMonth={setChosen} rows={rows} runs={runs.data} />;
}

function MonthView({ month, onMonth, rows, runs }: { month: string; onMonth: (month: string) => void; rows: AssetRow[]; runs: DepreciationRun[] }) {
  const page = useAssetPage();
  const { money } = page;
  const thisMonth = monthOf(page.today);
  const run = runOf(runs, month);
  const missing = unrecordedBefore(rows, runs, month);
  const canRecord = !run && missing.length === 0;
  const [drafts, setDrafts] = useState<Record<string, OverrideDraft>>({});
  const overrides = useMemo(() => overridesToSend(drafts), [drafts]);
  const preview = useQuery({ ...previewQuery(month, overrides), enabled: !run });
  const shown = run ? run.preview : preview.data;
  const [grouping, setGrouping] = useState<"asset" | "class">("asset");
  const [editing, setEditing] = useState<DepreciationItem | null>(null);
  const [undoing, setUndoing] = useState<DepreciationRun | null>(null);
  const [busy, setBusy] = useState<"record" | "catchUp" | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const confirm = useConfirm();
  const runGate = useWriteGate(["runDepreciation"]);
  const catchUpGate = useWriteGate(["catchUpDepreciation"]);
  const undoGate = useWriteGate(["undoDepreciation"]);
  const rowOf = useMemo(() => new Map(rows.map((row) => [row.asset.id, row])), [rows]);
  const label = (m: string) => page.month(m);
  const notEnded = page.today <= lastDayOf(month);
  const latest = latestRun(runs);

  const askEarly = async () =>
    !notEnded || (await confirm.ask({ title: WORDS.recordBeforeEnd(label(month)), description: WORDS.notEnded(label(month), page.day(lastDayOf(month))), confirmLabel: WORDS.recordMonth(label(month)) }));

  const act = async (kind: "record" | "catchUp") => {
    if (!(await askEarly())) return;
    setBusy(kind);
    setFailure(null);
    try {
      if (kind === "record") {
        await db.runDepreciation({ period: month, overrides });
        setDrafts({});
        toast.success(`${label(month)} recorded.`);
      } else {
        await db.catchUpDepreciation(missing[0]!, month);
        toast.success(`Recorded up to ${label(month)}.`);
      }
      void invalidateBooks();
    } catch (error) {
      setFailure(engineSentence(error));
    } finally {
      setBusy(null);
    }
  };

  const undo = async (note: string) => {
    if (!undoing) return;
    try {
      await db.undoDepreciation(undoing.id, note);
      toast.success(`${label(undoing.preview.period)} depreciation undone.`);
      void invalidateBooks();
      setUndoing(null);
    } catch (error) {
      setFailure(engineSentence(error));
      throw error;
    }
  };

  const previewError = !run && preview.isError ? engineSentence(preview.error) : null;
  const shownError = failure ?? previewError;
  const changed = Object.keys(drafts).length;
  const items = shown?.items ?? [];

  const laterStands = run ? laterRunStands(runs, month) : false;
  const undoButton = run && undoGate !== "hidden" && (
    <OfflineReason gate={undoGate}>
      <DisabledReason disabled={laterStands} reason={WORDS.undoLaterFirst}>
        <Tip content={laterStands ? undefined : WORDS.undoRunHint}>
          <Button size="sm" variant="outline" disabled={laterStands || undoGate !== "ready"} onClick={() => setUndoing(run)}>
            {WORDS.undoRun}
          </Button>
        </Tip>
      </DisabledReason>
    </OfflineReason>
  );

  return (
    <div className="grid gap-4 lg:grid-cols-[1fr_20rem]">
      <div className="flex min-w-0 flex-col gap-4">
        <div className="flex flex-wrap items-center gap-2">
          <span className="text-sm text-muted-foreground">{WORDS.month}</span>
          <Select aria-label={WORDS.month} items={pickerMonths(thisMonth, shiftMonth).map((m) => ({ value: m, label: label(m) }))} value={month} onValueChange={onMonth} className="w-48" />
          <Badge variant={run ? "success" : "secondary"}>{run ? WORDS.recorded : WORDS.notRecordedBadge}</Badge>
        </div>

        {!run && missing.length > 0 && (
          <Alert variant="warning" data-slot="catch-up">
            <AlertDescription className="flex flex-col gap-2">
              {missingWarning(missing, label)}
              {catchUpGate !== "hidden" && (
                <OfflineReason gate={catchUpGate}>
                  <Button size="sm" className="w-fit" disabled={catchUpGate !== "ready" || busy !== null} onClick={() => void act("catchUp")}>
                    {busy === "catchUp" ? WORDS.recordingMonths : WORDS.recordUpTo(label(month))}
                  </Button>
                </OfflineReason>
              )}
            </AlertDescription>
          </Alert>
        )}
        {!run && notEnded && (
          <Alert variant="info">
            <AlertDescription>{WORDS.notEnded(label(month), page.day(lastDayOf(month)))}</AlertDescription>
          </Alert>
        )}
        {shownError && (
          <Alert variant="destructive" data-slot="depreciation-error">
            <AlertDescription>
              {shownError}
              {mentionsClosing(shownError) && (
                <>
                  {" "}
                  <Link to="/settings/business" className="underline">
                    {WORDS.closingDates}
                  </Link>
                </>
              )}
            </AlertDescription>
          </Alert>
        )}

        <Card data-slot="depreciation-charge">
          <CardContent className="flex flex-wrap items-end justify-between gap-3">
            <div>
              <p className="text-sm text-muted-foreground">{WORDS.charge}</p>
              <p className="text-3xl font-semibold tabular-nums">{shown ? money(shown.total) : "…"}</p>
              <p className="text-sm text-muted-foreground">
                {shown ? WORDS.assetsCount(chargedCount(shown)) : ""} {!run && changed > 0 ? WORDS.changedCount(changed) : ""}
              </p>
            </div>
            <div className="flex flex-wrap gap-2">
              {canRecord && runGate !== "hidden" && (
                <OfflineReason gate={runGate}>
                  <Button disabled={runGate !== "ready" || busy !== null || !preview.isSuccess} onClick={() => void act("record")}>
                    {busy === "record" ? WORDS.recording : WORDS.recordMonth(label(month))}
                  </Button>
                </OfflineReason>
              )}
              {undoButton}
            </div>
          </CardContent>
        </Card>

        <div className="flex items-center gap-2">
          <span className="text-sm text-muted-foreground">{WORDS.group}</span>
          <ToggleGroup
            variant="segmented"
            size="sm"
            aria-label={WORDS.group}
            items={[
              { value: "asset", label: WORDS.byAsset },
              { value: "class", label: WORDS.byClass },
            ]}
            value={[grouping]}
            onValueChange={(value) => value[0] && setGrouping(value[0] as "asset" | "class")}
          />
        </div>

        {!shown ? (
          preview.isPending ? <Skeleton className="h-40" /> : null
        ) : items.length === 0 ? (
          <EmptyState bordered size="sm" title={WORDS.nothingToCharge} />
        ) : grouping === "asset" ? (
          <Table data-slot="depreciation-items">
            <thead>
              <TableRow>
                <TableHead>{WORDS.columns.asset}</TableHead>
                <TableHead className="hidden md:table-cell">{WORDS.class}</TableHead>
                <TableHead className="text-right">{WORDS.calculated}</TableHead>
                <TableHead className="text-right">{WORDS.charge}</TableHead>
                {canRecord && <TableHead />}
              </TableRow>
            </thead>
            <tbody>
              {items.map((item) => {
                const row = rowOf.get(item.assetId);
                const itemChanged = isChanged(item);
                return (
                  <TableRow key={item.assetId}>
                    <TableCell>
                      <div className="font-medium">{row?.asset.input.name ?? item.assetId}</div>
                      <div className="text-xs text-muted-foreground">
                        {[row?.asset.tag, item.branch ? page.branchName(item.branch) : "", itemChanged ? item.note : ""].filter(Boolean).join(" · ")}
                      </div>
                    </TableCell>
                    <TableCell className="hidden md:table-cell">{page.className(item.classId)}</TableCell>
                    <TableCell className={itemChanged ? "text-right whitespace-nowrap tabular-nums text-muted-foreground line-through" : "text-right whitespace-nowrap tabular-nums"}>{money(item.calculated)}</TableCell>
                    <TableCell className="text-right whitespace-nowrap tabular-nums">
                      <span className="inline-flex items-center gap-2">
                        {itemChanged && <Badge variant="info">{WORDS.changed}</Badge>}
                        {money(item.amount)}
                      </span>
                    </TableCell>
                    {canRecord && (
                      <TableCell className="text-right">
                        <Button size="xs" variant="outline" aria-label={`${WORDS.change} ${row?.asset.input.name ?? ""}`.trim()} onClick={() => setEditing(item)}>
                          {WORDS.change}
                        </Button>
                      </TableCell>
                    )}
                  </TableRow>
                );
              })}
              <TableRow className="font-medium">
                <TableCell>{WORDS.total}</TableCell>
                <TableCell className="hidden md:table-cell" />
                <TableCell />
                <TableCell className="text-right whitespace-nowrap tabular-nums">{money(shown.total)}</TableCell>
                {canRecord && <TableCell />}
              </TableRow>
            </tbody>
          </Table>
        ) : (
          <Table data-slot="depreciation-classes">
            <thead>
              <TableRow>
                <TableHead>{WORDS.class}</TableHead>
                <TableHead className="text-right">{WORDS.assets}</TableHead>
                <TableHead className="text-right">{WORDS.calculated}</TableHead>
                <TableHead className="text-right">{WORDS.charge}</TableHead>
              </TableRow>
            </thead>
            <tbody>
              {byClass(items, page.classes, rows).map((line) => (
                <TableRow key={line.classId}>
                  <TableCell>{line.name}</TableCell>
                  <TableCell className="text-right whitespace-nowrap tabular-nums">{line.count}</TableCell>
                  <TableCell className="text-right whitespace-nowrap tabular-nums">{money(line.calculated)}</TableCell>
                  <TableCell className="text-right whitespace-nowrap tabular-nums">{money(line.amount)}</TableCell>
                </TableRow>
              ))}
              <TableRow className="font-medium">
                <TableCell>{WORDS.total}</TableCell>
                <TableCell />
                <TableCell />
                <TableCell className="text-right whitespace-nowrap tabular-nums">{money(shown.total)}</TableCell>
              </TableRow>
            </tbody>
          </Table>
        )}
      </div>

      <Card size="sm" className="self-start" data-slot="depreciation-runs">
        <CardHeader>
          <CardTitle>{WORDS.runs}</CardTitle>
        </CardHeader>
        <CardContent>
          {runs.length === 0 ? (
            <p className="text-sm text-muted-foreground">{WORDS.noRuns}</p>
          ) : (
            <ul className="flex flex-col gap-1 text-sm">
              {runsPanel(runs).map((each) => (
                <li key={each.id} className="flex items-center justify-between gap-2">
                  <button type="button" className={[each.preview.period === month ? "font-semibold" : "", each.undone ? "line-through text-muted-foreground" : "", "text-left hover:underline"].join(" ")} onClick={() => onMonth(each.preview.period)}>
                    {label(each.preview.period)}
                  </button>
                  <span className="flex items-center gap-2">
                    {each.undone ? <Badge variant="outline">{WORDS.undone}</Badge> : <span className="tabular-nums">{money(each.preview.total)}</span>}
                    {!each.undone && each.id === latest?.id && undoGate !== "hidden" && (
                      <Button size="xs" variant="ghost" aria-label={`${WORDS.undoRun} ${label(each.preview.period)}`} disabled={undoGate !== "ready"} onClick={() => setUndoing(each)}>
                        {WORDS.undo}
                      </Button>
                    )}
                  </span>
                </li>
              ))}
            </ul>
          )}
        </CardContent>
      </Card>

      {editing && (
        <OverrideDialog
          item={editing}
          name={rowOf.get(editing.assetId)?.asset.input.name ?? editing.assetId}
          draft={drafts[editing.assetId]}
          onSave={(draft) => {
            setDrafts((old) => {
              const next = { ...old };
              if (draft) next[editing.assetId] = draft;
              else delete next[editing.assetId];
              return next;
            });
            setEditing(null);
          }}
          onClose={() => setEditing(null)}
        />
      )}
      {undoing && (
        <NoteDialog
          open
          onOpenChange={(open) => !open && setUndoing(null)}
          method="undoDepreciation"
          title={WORDS.undoRunTitle(label(undoing.preview.period))}
          description={WORDS.undoRunHint}
          label={WORDS.why}
          needNote={WORDS.addShortNote}
          confirmLabel={WORDS.undoRun}
          destructive
          onConfirm={undo}
        />
      )}
      {confirm.element}
    </div>
  );
}
