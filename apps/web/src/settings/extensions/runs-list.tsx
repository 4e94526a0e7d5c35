// "What it did": the runs of the automatic tasks, newest first, each with when it
// started, which extension and task, how it ended and the record it was about; a run
// that waits for a person's OK can be given it, and one that failed tried again.
import { useQueries, useQuery } from "@tanstack/react-query";
import { useMemo, useState } from "react";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { engineSentence } from "@/notify/engine-sentence";
import { manifestQuery } from "@/ext-common/reads";
import { Button, EmptyState, formatDay, localeForPack, makeMoney, RetryAlert, Skeleton } from "@/kit";
import { toast } from "@/notify/notify";
import { useBookClock } from "@/page/book-today";
import { useFrame } from "@/page/frame-context";
import { wfRunsQuery } from "./run-reads";
import { RUN_STATUS_TEXT, runAction, runNames, runRecordText, type RunAction, type WfRun } from "./run-rules";

function RunActionButton({ run, action }: { run: WfRun; action: RunAction }) {
  const [busy, setBusy] = useState(false);
  const act = async () => {
    setBusy(true);
    try {
      const after = (await db[action.method](run.id)) as WfRun;
      await invalidateBooks();
      if (after.status === "done") toast.success(action.done);
      else toast.error(after.error?.message ?? RUN_STATUS_TEXT[after.status]);
    } catch (error) {
      toast.error(engineSentence(error));
    } finally {
      setBusy(false);
    }
  };
  return (
    <Button size="sm" variant="outline" className="self-start" disabled={busy} onClick={() => void act()}>
      {action.label}
    </Button>
  );
}

export function RunsList() {
  const frame = useFrame();
  const clock = useBookClock();
  const locale = localeForPack(frame.packId);
  const currency = frame.status?.company?.currency ?? null;
  const money = useMemo(() => makeMoney(currency, locale), [currency, locale]);
  const runs = useQuery(wfRunsQuery);
  const extIds = [...new Set((runs.data ?? []).map((run) => run.extId))];
  // A manifest that can't be read leaves the ids on screen rather than hiding the run.
  const manifests = useQueries({ queries: frame.offers("extManifest") ? extIds.map((id) => ({ ...manifestQuery(id), retry: false })) : [] });
  if (runs.isPending) return <Skeleton className="h-32 w-full" />;
  if (runs.isError) return <RetryAlert title="Couldn't load what the automatic tasks did" onRetry={() => void runs.refetch()} error={runs.error} />;
  if (!runs.data.length) return <EmptyState bordered title="No automatic task has run yet" description="Each time one runs, it shows here." />;
  const manifestOf = (extId: string) => manifests[extIds.indexOf(extId)]?.data;
  return (
    <ul data-slot="wf-runs" className="flex flex-col divide-y rounded-lg border">
      {runs.data.map((run) => {
        const manifest = manifestOf(run.extId);
        const names = runNames(run, manifest);
        const action = runAction(run, frame.offers);
        const recordText = runRecordText(run, manifest);
        return (
          <li key={run.id} className="flex flex-col gap-0.5 p-4 text-sm">
            <span className="font-medium">
              {names.workflow} · {names.extension}
            </span>
            <span className="text-muted-foreground">
              {formatDay(clock.day(run.startedAt), frame.today, locale)} {clock.time(run.startedAt)} · {RUN_STATUS_TEXT[run.status]}
              {recordText && ` · ${recordText}`}
            </span>
            {run.status === "held" && run.heldMinor !== null && run.heldMinor > 0 && <span>The OK posts {money(run.heldMinor)}</span>}
            {(run.status === "failed" || run.status === "skipped") && run.error?.message && <span className="text-amber-700 dark:text-amber-400">{run.error.message}</span>}
            {action && <RunActionButton run={run} action={action} />}
          </li>
        );
      })}
    </ul>
  );
}
