// "Waiting to be recorded": the journals an approval rule held, the business's own and
// those in the user's inbox. An own journal sent back (rejected or withdrawn) is edited
// and sent again; a withdrawn one may be sent again as it stands; an own journal may be
// discarded. One waiting in the user's inbox is approved or rejected here.
import { useQuery } from "@tanstack/react-query";
import { useMemo, useState } from "react";
import { STATUS_WORDS } from "@/approval-common/approval-records";
import { DECISION_WORDS, DecisionDialog, type Decision } from "@/approval-common/decision-dialog";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { useFrame } from "@/page/frame-context";
import { Badge, Button, Card, CardContent, CardHeader, CardTitle, DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuTrigger, formatDay, OfflineReason, useConfirm, useWriteGate, type MoneyFormatter } from "@/kit";
import { formMessage } from "@/notify/errors";
import { toast } from "@/notify/notify";
import type { ChartAccount } from "../accounts/chart-rules";
import { linesLabel, waitingFor, waitingJournals, type HeldJournal } from "./journal-rules";

export const HELD_JOURNALS_KEY = ["db", "listApprovalJournals"] as const;
const JOURNAL_TITLE = "Journal";

async function readWaiting(offers: (method: string) => boolean): Promise<ReturnType<typeof waitingJournals>> {
  const own = offers("listApprovalJournals") ? (((await db.listApprovalJournals()) ?? []) as HeldJournal[]) : [];
  let inbox: HeldJournal[] = [];
  if (offers("approvalInboxRows") && offers("approvalJournal")) {
    const rows = ((await db.approvalInboxRows({ limit: 200 })) ?? []) as { docKind: string; docId: string; noteNeeded?: string | null }[];
    inbox = await Promise.all(rows.filter((row) => row.docKind === "journal").map(async (row) => ({ ...((await db.approvalJournal(row.docId)) as HeldJournal), noteNeeded: row.noteNeeded ?? null })));
  }
  return waitingJournals(own, inbox);
}

export function HeldJournalsCard({ accounts, today, locale, money, onEdit }: { accounts: readonly ChartAccount[]; today: string; locale: string; money: MoneyFormatter; onEdit: (journal: HeldJournal) => void }) {
  const frame = useFrame();
  const confirm = useConfirm();
  const editGate = useWriteGate(["updateApprovalJournal", "submitForApproval"]);
  const submitGate = useWriteGate(["submitForApproval"]);
  const discardGate = useWriteGate(["discardApprovalJournal"]);
  const reviewGate = useWriteGate(["decideApproval"]);
  const [deciding, setDeciding] = useState<Decision | null>(null);
  const waiting = useQuery({
    queryKey: [...HELD_JOURNALS_KEY, "waiting"],
    queryFn: () => readWaiting(frame.offers),
    enabled: frame.offers("listApprovalJournals"),
    meta: { inlineError: true },
  });
  const byId = useMemo(() => new Map(accounts.map((account) => [account.id, account])), [accounts]);
  const rows = waiting.data ?? [];
  if (rows.length === 0) return null;

  const refresh = () => invalidateBooks();
  const submitAgain = async (journal: HeldJournal) => {
    try {
      await db.submitForApproval({ docKind: "journal", docId: journal.id, amount: journal.approval.amount, branchId: journal.approval.branchId });
    } catch (error) {
      toast.error(formMessage(error));
      return;
    }
    toast.success("Sent for approval");
    await refresh();
  };
  const discard = async (journal: HeldJournal) => {
    const agreed = await confirm.ask({ title: "Discard this journal?", description: journal.draft.memo || JOURNAL_TITLE, confirmLabel: "Discard", destructive: true });
    if (!agreed) return;
    try {
      await db.discardApprovalJournal(journal.id, null);
    } catch (error) {
      toast.error(formMessage(error));
      return;
    }
    toast.success("Journal discarded");
    await refresh();
  };

  return (
    <Card data-slot="held-journals">
      <CardHeader>
        <CardTitle>Waiting to be recorded</CardTitle>
      </CardHeader>
      <CardContent>
        <ul className="flex flex-col divide-y" aria-label="Waiting to be recorded">
          {rows.map((journal) => {
            const status = STATUS_WORDS[journal.approval.status] ?? { label: journal.approval.status, variant: "outline" as const };
            const sentBack = journal.approval.status === "rejected" || journal.approval.status === "withdrawn";
            const waitingLine = waitingFor(journal.approval);
            const title = journal.draft.memo || JOURNAL_TITLE;
            return (
              <li key={journal.id} aria-label={title} className="flex flex-col gap-2 py-3 sm:flex-row sm:items-start sm:justify-between">
                <div className="flex min-w-0 flex-col gap-1">
                  <div className="flex flex-wrap items-center gap-2">
                    <span className="font-medium">{title}</span>
                    <Badge variant={status.variant}>{status.label}</Badge>
                    <span className="text-sm text-muted-foreground">{formatDay(journal.draft.date, today, locale)}</span>
                  </div>
                  {waitingLine && <p className="text-sm text-muted-foreground">{waitingLine}</p>}
                  {journal.approval.status === "rejected" && journal.approval.note && <p className="text-sm">{`“${journal.approval.note}”`}</p>}
                  <p className="font-mono text-xs break-words text-muted-foreground">{linesLabel(journal.draft.lines, byId, money)}</p>
                </div>
                <div className="flex shrink-0 items-center gap-2">
                  {journal.approval.amount !== null && <span className="tabular-nums">{money.exact(journal.approval.amount)}</span>}
                  {journal.approval.status === "pending_approval" && journal.inInbox && reviewGate !== "hidden" && (
                    <DropdownMenu placement="bottom-end">
                      <DropdownMenuTrigger>
                        <Button size="sm" variant="outline" disabled={reviewGate !== "ready"}>
                          Review
                        </Button>
                      </DropdownMenuTrigger>
                      <DropdownMenuContent aria-label={`Review ${title}`}>
                        {[true, false].map((approve) => (
                          <DropdownMenuItem key={String(approve)} onSelect={() => setDeciding({ docKind: "journal", docId: journal.id, title, noteNeeded: journal.noteNeeded ?? null, approve })}>
                            {approve ? DECISION_WORDS.approve : DECISION_WORDS.reject}
                          </DropdownMenuItem>
                        ))}
                      </DropdownMenuContent>
                    </DropdownMenu>
                  )}
                  {journal.own && sentBack && editGate !== "hidden" && (
                    <OfflineReason gate={editGate}>
                      <Button size="sm" variant="outline" disabled={editGate !== "ready"} onClick={() => onEdit(journal)}>
                        Edit
                      </Button>
                    </OfflineReason>
                  )}
                  {journal.own && journal.approval.status === "withdrawn" && submitGate !== "hidden" && (
                    <OfflineReason gate={submitGate}>
                      <Button size="sm" disabled={submitGate !== "ready"} onClick={() => void submitAgain(journal)}>
                        Submit again
                      </Button>
                    </OfflineReason>
                  )}
                  {journal.own && discardGate !== "hidden" && (
                    <DropdownMenu placement="bottom-end">
                      <DropdownMenuTrigger>
                        <Button size="sm" variant="ghost" aria-label={`More for ${title}`} disabled={discardGate !== "ready"}>
                          More
                        </Button>
                      </DropdownMenuTrigger>
                      <DropdownMenuContent aria-label={`More for ${title}`}>
                        <DropdownMenuItem onSelect={() => void discard(journal)}>Discard</DropdownMenuItem>
                      </DropdownMenuContent>
                    </DropdownMenu>
                  )}
                </div>
              </li>
            );
          })}
        </ul>
      </CardContent>
      {confirm.element}
      {deciding && <DecisionDialog decision={deciding} onClose={() => setDeciding(null)} />}
    </Card>
  );
}
