// The approvals inbox: the documents whose current step the member may decide, oldest
// waiting first, each approved with an optional note or rejected with a reason, with
// its decisions so far; then what the member sent that approvals holds, which they may
// withdraw. A document changed since it was sent is withdrawn by the engine on the
// first decision, and the list is read again.
import { useQuery } from "@tanstack/react-query";
import { Link } from "@tanstack/react-router";
import { useMemo, useState } from "react";
import { ApprovalHistory } from "@/approval-common/approval-history";
import { DecisionDialog } from "@/approval-common/decision-dialog";
import { STATUS_WORDS } from "@/approval-common/approval-records";
import { db } from "@/engine/client";
import { kickEtimsOutbox } from "@/etims/etims-services";
import { invalidateBooks } from "@/engine/query-client";
import { Badge, Button, buttonClass, Card, CardContent, CardDescription, CardHeader, CardTitle, EmptyState, formatDay, formatDaysInText, localeForPack, makeMoney, NoteDialog, RetryAlert, Skeleton, type MoneyFormatter } from "@/kit";
import { toast } from "@/notify/notify";
import { useBookClock } from "@/page/book-today";
import { useFrame } from "@/page/frame-context";
import { PageHeader } from "@/page/page-header";
import { approvalInboxQuery } from "@/page/shared-reads";
import { DISCARD_METHODS, sentItems, type HeldCreditNote, type HeldJournal, type HeldStockChange, type InboxRow, type SentItem } from "./inbox-records";
import { INBOX_WORDS } from "./inbox-words";
import { engineSentence } from "@/notify/engine-sentence";

type Deciding = { row: InboxRow; approve: boolean } | null;

function useWhen() {
  const frame = useFrame();
  const clock = useBookClock();
  const locale = localeForPack(frame.packId);
  return (at: string) => {
    const day = formatDay(clock.day(at), frame.today, locale);
    return `${day === "Today" || day === "Yesterday" ? day.toLowerCase() : day}, ${clock.time(at)}`;
  };
}

function WaitingRow({ row, money, canDecide, onDecide }: { row: InboxRow; money: MoneyFormatter; canDecide: boolean; onDecide: (approve: boolean) => void }) {
  const [open, setOpen] = useState(false);
  const frame = useFrame();
  const when = useWhen();
  return (
    <li data-slot="inbox-row" aria-label={row.title} className="flex flex-col gap-2 py-3">
      <div className="flex flex-wrap items-start justify-between gap-2">
        <div className="min-w-0">
          <div className="font-medium">{row.title}</div>
          <div className="text-sm text-muted-foreground">
            {[row.counterparty, row.requesterName && INBOX_WORDS.requestedBy(row.requesterName), INBOX_WORDS.waitingSince(when(row.waitingSince))].filter(Boolean).join(" · ")}
          </div>
        </div>
        <div className="sm:text-right">
          {/* Leave carries no sum: its line says whose days and which; a sum the reader may not read is left out. */}
          {row.amount !== null && row.amount !== 0 && <div className="font-medium tabular-nums">{money(row.amount)}</div>}
          {row.steps > 1 && <div className="text-xs text-muted-foreground">{INBOX_WORDS.stepOf(row.step, row.steps)}</div>}
        </div>
      </div>
      <div className="flex flex-wrap gap-2">
        {canDecide && (
          <>
            <Button size="sm" onClick={() => onDecide(true)}>
              {INBOX_WORDS.approve}
            </Button>
            <Button size="sm" variant="outline" onClick={() => onDecide(false)}>
              {INBOX_WORDS.reject}
            </Button>
          </>
        )}
        <Button size="sm" variant="ghost" aria-expanded={open} onClick={() => setOpen(!open)}>
          {open ? INBOX_WORDS.hideHistory : INBOX_WORDS.history}
        </Button>
        {/* An exit's terms, dues and their changes are read, and a change marked as seen, on the exit itself. */}
        {row.docKind === "exit" && frame.offers("getExit") && (
          <Link to="/people/exits" search={{ exit: row.docId } as never} className={buttonClass("ghost", "sm")}>
            {INBOX_WORDS.openExit}
          </Link>
        )}
      </div>
      {open && <ApprovalHistory kind={row.docKind} id={row.docId} />}
    </li>
  );
}

function WaitingCard({ money }: { money: MoneyFormatter }) {
  const frame = useFrame();
  const rows = useQuery({ ...approvalInboxQuery, meta: { inlineError: true } });
  // The engine's descriptions name days as stored; they read here as every screen writes them.
  const list = useMemo(() => ((rows.data ?? []) as InboxRow[]).map((row) => ({ ...row, title: formatDaysInText(row.title, money.locale) })), [rows.data, money.locale]);
  const [deciding, setDeciding] = useState<Deciding>(null);
  const canDecide = frame.offers("decideApproval");
  let body;
  if (rows.isPending) body = <Skeleton className="h-24 w-full" />;
  else if (rows.error) body = <RetryAlert title={INBOX_WORDS.waitingFailed} onRetry={() => void rows.refetch()} error={rows.error} />;
  else if (list.length === 0) body = <EmptyState title={INBOX_WORDS.waitingEmpty} description={INBOX_WORDS.waitingEmptyBody} />;
  else
    body = (
      <ul className="flex flex-col divide-y" aria-label={INBOX_WORDS.waitingTitle}>
        {list.map((row) => (
          <WaitingRow key={`${row.docKind}|${row.docId}`} row={row} money={money} canDecide={canDecide} onDecide={(approve) => setDeciding({ row, approve })} />
        ))}
      </ul>
    );
  return (
    <Card data-slot="inbox-waiting">
      <CardHeader>
        <CardTitle>{INBOX_WORDS.waitingTitle}</CardTitle>
      </CardHeader>
      <CardContent>{body}</CardContent>
      {deciding && (
        <DecisionDialog
          decision={{ ...deciding.row, approve: deciding.approve }}
          // A fiscal credit note's last approval queues it for KRA: the runner sends it now.
          onDecided={(decided) => decided.approve && decided.docKind === "credit_note" && kickEtimsOutbox()}
          onClose={() => setDeciding(null)}
        />
      )}
    </Card>
  );
}

function useSent() {
  const frame = useFrame();
  const credit = useQuery({
    queryKey: ["db", "listCreditNoteRequests"],
    queryFn: async () => ((await db.listCreditNoteRequests()) ?? []) as HeldCreditNote[],
    enabled: frame.offers("listCreditNoteRequests"),
    meta: { inlineError: true },
  });
  const stock = useQuery({
    queryKey: ["db", "listStockAdjustmentRequests"],
    queryFn: async () => ((await db.listStockAdjustmentRequests()) ?? []) as HeldStockChange[],
    enabled: frame.offers("listStockAdjustmentRequests"),
    meta: { inlineError: true },
  });
  const journals = useQuery({
    queryKey: ["db", "listApprovalJournals"],
    queryFn: async () => ((await db.listApprovalJournals()) ?? []) as HeldJournal[],
    enabled: frame.offers("listApprovalJournals"),
    meta: { inlineError: true },
  });
  const reads = [credit, stock, journals];
  const items = useMemo(() => sentItems(credit.data ?? [], stock.data ?? [], journals.data ?? []), [credit.data, stock.data, journals.data]);
  return {
    items,
    loading: reads.some((read) => read.isLoading),
    error: reads.find((read) => read.error)?.error ?? null,
    retry: () => reads.forEach((read) => read.error && void read.refetch()),
  };
}

function SentCard({ money, sent }: { money: MoneyFormatter; sent: ReturnType<typeof useSent> }) {
  const frame = useFrame();
  const [withdrawing, setWithdrawing] = useState<SentItem | null>(null);
  const [shown, setShown] = useState<string | null>(null);
  const day = (at: string) => formatDay(at.slice(0, 10), frame.today, localeForPack(frame.packId));
  if (sent.items.length === 0 && !sent.error) return null;

  const withdraw = async (reason: string) => {
    if (!withdrawing) return;
    try {
      await db[DISCARD_METHODS[withdrawing.kind]]!(withdrawing.id, reason || null);
    } catch (error) {
      toast.error(engineSentence(error));
      throw error;
    }
    toast.success(INBOX_WORDS.withdrawn, { description: withdrawing.title });
    await invalidateBooks();
  };

  return (
    <Card data-slot="inbox-sent">
      <CardHeader>
        <CardTitle>{INBOX_WORDS.sentTitle}</CardTitle>
        <CardDescription>{INBOX_WORDS.sentHelp}</CardDescription>
      </CardHeader>
      <CardContent>
        {sent.error && <RetryAlert title={INBOX_WORDS.sentFailed} onRetry={sent.retry} error={sent.error} />}
        <ul className="flex flex-col divide-y" aria-label={INBOX_WORDS.sentTitle}>
          {sent.items.map((item) => {
            const key = `${item.kind}|${item.id}`;
            const status = STATUS_WORDS[item.approval.status];
            return (
              <li key={key} data-slot="sent-row" aria-label={item.title} className="flex flex-col gap-2 py-3">
                <div className="flex flex-wrap items-start justify-between gap-2">
                  <div className="min-w-0">
                    <div className="font-medium">{item.title}</div>
                    <div className="text-sm text-muted-foreground">{[item.counterparty, day(item.at)].filter(Boolean).join(" · ")}</div>
                    {item.approval.status === "rejected" && item.approval.note && <p className="mt-1 text-sm">{item.approval.note}</p>}
                  </div>
                  <div className="flex flex-col items-start gap-1 sm:items-end">
                    <span className="font-medium tabular-nums">{money(item.amount)}</span>
                    <Badge variant={status.variant}>{status.label}</Badge>
                  </div>
                </div>
                <div className="flex flex-wrap gap-2">
                  {frame.offers(DISCARD_METHODS[item.kind]) && (
                    <Button size="sm" variant="outline" onClick={() => setWithdrawing(item)}>
                      {INBOX_WORDS.withdraw}
                    </Button>
                  )}
                  <Button size="sm" variant="ghost" aria-expanded={shown === key} onClick={() => setShown(shown === key ? null : key)}>
                    {shown === key ? INBOX_WORDS.hideHistory : INBOX_WORDS.history}
                  </Button>
                </div>
                {shown === key && <ApprovalHistory kind={item.kind} id={item.id} />}
              </li>
            );
          })}
        </ul>
      </CardContent>
      {withdrawing && (
        <NoteDialog
          open
          onOpenChange={(open) => !open && setWithdrawing(null)}
          method={DISCARD_METHODS[withdrawing.kind]}
          title={INBOX_WORDS.withdrawTitle(withdrawing.title)}
          description={INBOX_WORDS.withdrawBody}
          label={INBOX_WORDS.reasonOptional}
          noteOptional
          confirmLabel={INBOX_WORDS.withdraw}
          destructive
          onConfirm={(reason) => withdraw(reason)}
        />
      )}
    </Card>
  );
}

export function InboxPage() {
  const frame = useFrame();
  const locale = localeForPack(frame.packId);
  const currency = frame.status?.company?.currency ?? null;
  const money = useMemo(() => makeMoney(currency, locale), [currency, locale]);
  const decides = frame.offers("approvalInboxRows");
  const sent = useSent();
  return (
    <div className="mx-auto flex w-full max-w-3xl flex-col gap-4">
      <PageHeader title={INBOX_WORDS.title} description={INBOX_WORDS.description} />
      {decides && <WaitingCard money={money} />}
      <SentCard money={money} sent={sent} />
      {!decides && !sent.loading && !sent.error && sent.items.length === 0 && <EmptyState bordered title={INBOX_WORDS.nothingSent} description={INBOX_WORDS.nothingSentBody} />}
    </div>
  );
}
