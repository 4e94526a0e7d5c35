// A document's approval decisions in the order they were made, each with who decided,
// when and the note; a decision another device's change overruled is shown crossed out.
import { useQuery } from "@tanstack/react-query";
import { db } from "@/engine/client";
import { formatDay, localeForPack, RetryAlert, Skeleton } from "@/kit";
import { useBookClock } from "@/page/book-today";
import { useFrame } from "@/page/frame-context";
import type { ApprovalRecord } from "./approval-records";
import { APPROVAL_WORDS } from "./approval-words";

export function approvalHistoryQuery(kind: string, id: string) {
  return {
    queryKey: ["db", "approvalHistory", kind, id],
    queryFn: async () => ((await db.approvalHistory(kind, id)) ?? []) as ApprovalRecord[],
    meta: { inlineError: true },
  };
}

export function ApprovalHistory({ kind, id }: { kind: string; id: string }) {
  const frame = useFrame();
  const clock = useBookClock();
  const locale = localeForPack(frame.packId);
  const history = useQuery(approvalHistoryQuery(kind, id));
  if (history.isPending) return <Skeleton className="h-16 w-full" />;
  if (history.error) return <RetryAlert title={APPROVAL_WORDS.historyFailed} onRetry={() => void history.refetch()} error={history.error} />;
  const records = history.data ?? [];
  if (records.length === 0) return <p className="text-sm text-muted-foreground">{APPROVAL_WORDS.noDecisions}</p>;
  return (
    <ol data-slot="approval-history" className="flex flex-col gap-2" aria-label={APPROVAL_WORDS.historyTitle}>
      {records.map((record) => {
        const lost = record.standing === "lost";
        return (
          <li key={record.id} className="text-sm">
            <div className={lost ? "text-muted-foreground line-through" : "font-medium"}>
              {APPROVAL_WORDS.decision(record.status === "approved", record.step, record.actorName || record.actorId)}
            </div>
            <div className="text-muted-foreground">
              {formatDay(clock.day(record.at), frame.today, locale)} {clock.time(record.at)}
              {lost && ` · ${APPROVAL_WORDS.lostDecision}`}
            </div>
            {record.note && <p className="mt-0.5 whitespace-pre-wrap">{record.note}</p>}
          </li>
        );
      })}
    </ol>
  );
}
