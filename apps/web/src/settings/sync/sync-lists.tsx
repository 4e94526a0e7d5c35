// What sync did not carry through on this device: the open clashed changes,
// each with why, what was kept instead and when, and a Dismiss; and the latest
// single changes that stayed on one device, with why. Both stay on this device.
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useState } from "react";
import { Alert, AlertDescription, Button, Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/kit";
import { OPERATIONS, WORDS, conflictReason, failureText, recordOf, recordWord, shortId, winnerDeviceName } from "./strings";
import type { SyncConflict } from "./sync-runner";
import { syncEngine } from "./sync-runtime";
import { useRecordNames } from "./record-names";
import { useMoment } from "@/page/book-today";

export const CONFLICTS_KEY = ["sync", "conflicts"] as const;
const REJECTS_KEY = ["sync", "rejects"] as const;
const READ_EVERY_MS = 5_000;


function Problem({ text }: { text: string }) {
  return (
    <Alert variant="destructive">
      <AlertDescription>{text}</AlertDescription>
    </Alert>
  );
}

function ConflictRow({ conflict, name, dismissing, onDismiss }: { conflict: SyncConflict; name: string | undefined; dismissing: boolean; onDismiss: () => void }) {
  const record = recordOf(conflict.doc);
  const when = useMoment();
  return (
    <li className="flex flex-wrap items-start justify-between gap-3 py-3">
      {/* On a phone the reason takes the row's width and Dismiss goes under it. */}
      <div className="min-w-56 flex-1">
        <p className="font-medium">
          {record.word}
          {name ? (
            <span className="ml-2 text-sm font-normal text-muted-foreground" title={record.key}>
              {name}
            </span>
          ) : (
            record.key && (
              <span className="ml-2 font-mono text-xs font-normal text-muted-foreground" title={record.key}>
                {shortId(record.key)}
              </span>
            )
          )}
        </p>
        <p className="text-sm">{conflictReason(conflict.kind, conflict.detail, conflict.doc, winnerDeviceName(conflict.winnerDevice))}</p>
        {conflict.winner && (
          <p className="text-sm text-muted-foreground">
            {WORDS.kept}:{" "}
            <span className="font-mono text-xs" title={conflict.winner}>
              {shortId(conflict.winner)}
            </span>
          </p>
        )}
        <p className="text-sm text-muted-foreground">{when(conflict.at)}</p>
      </div>
      <Button variant="outline" size="sm" disabled={dismissing} onClick={onDismiss}>
        {WORDS.dismiss}
      </Button>
    </li>
  );
}

export function ConflictsCard() {
  const queryClient = useQueryClient();
  const conflicts = useQuery({ queryKey: CONFLICTS_KEY, queryFn: () => syncEngine.syncConflicts(), refetchInterval: READ_EVERY_MS, meta: { inlineError: true } });
  const [dismissing, setDismissing] = useState<string | null>(null);
  const [problem, setProblem] = useState<string | null>(null);
  const dismiss = async (id: string) => {
    setDismissing(id);
    setProblem(null);
    try {
      await syncEngine.syncConflictDismiss(id);
    } catch (error) {
      setProblem(failureText(error));
    } finally {
      setDismissing(null);
      // The list and the count in the sharing information go down together.
      await queryClient.invalidateQueries({ queryKey: ["sync"] });
    }
  };
  const rows = conflicts.data ?? [];
  const names = useRecordNames(rows.map((conflict) => conflict.doc));
  return (
    <Card data-slot="sync-conflicts">
      <CardHeader>
        <CardTitle>{WORDS.conflictsTitle}</CardTitle>
        <CardDescription>{WORDS.conflictsBody}</CardDescription>
      </CardHeader>
      <CardContent className="flex flex-col gap-3">
        {problem && <Problem text={problem} />}
        {conflicts.isError && <Problem text={failureText(conflicts.error)} />}
        {conflicts.isSuccess && rows.length === 0 && <p className="text-sm text-muted-foreground">{WORDS.noConflicts}</p>}
        {rows.length > 0 && (
          <ul className="flex flex-col divide-y">
            {rows.map((conflict) => (
              <ConflictRow key={conflict.id} conflict={conflict} name={names.get(recordOf(conflict.doc).key)} dismissing={dismissing === conflict.id} onDismiss={() => void dismiss(conflict.id)} />
            ))}
          </ul>
        )}
      </CardContent>
    </Card>
  );
}

export function RejectsCard() {
  const rejects = useQuery({ queryKey: REJECTS_KEY, queryFn: () => syncEngine.syncRejects(), refetchInterval: READ_EVERY_MS, meta: { inlineError: true } });
  const rows = rejects.data ?? [];
  const when = useMoment();
  return (
    <Card data-slot="sync-rejects">
      <CardHeader>
        <CardTitle>{WORDS.rejectsTitle}</CardTitle>
        <CardDescription>{WORDS.rejectsBody}</CardDescription>
      </CardHeader>
      <CardContent className="flex flex-col gap-3">
        {rejects.isError && <Problem text={failureText(rejects.error)} />}
        {rejects.isSuccess && rows.length === 0 && <p className="text-sm text-muted-foreground">{WORDS.noRejects}</p>}
        {rows.length > 0 && (
          <ul className="flex flex-col divide-y">
            {rows.map((reject, index) => (
              // Rejects have no id of their own; the newest come first and the list only grows at the top.
              <li key={`${reject.at}-${reject.tbl}-${index}`} className="py-3">
                <p className="font-medium">
                  {recordWord(reject.tbl)} · {OPERATIONS[reject.op] ?? reject.op}
                </p>
                <p className="text-sm">{reject.error}</p>
                <p className="text-sm text-muted-foreground">{when(reject.at)}</p>
              </li>
            ))}
          </ul>
        )}
      </CardContent>
    </Card>
  );
}
