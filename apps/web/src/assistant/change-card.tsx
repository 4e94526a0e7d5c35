// A change the assistant proposed, as the person decides on it: what it will
// do, the amounts it moves and anything to check first, with Apply and Reject;
// once applied, what it did, and Undo, which proposes its reversal as a card of
// its own. A proposed new invoice or quote can be taken over as a draft to edit
// instead. Only the person's own client decides: the assistant's cannot approve.
import { useEffect, useState } from "react";
import { useNavigate } from "@tanstack/react-router";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { Badge, Button, Card, CardContent, CardDescription, CardFooter, CardHeader, CardTitle, localeForPack, makeMoney, type BadgeVariant, FieldError, type MoneyFormatter } from "@/kit";
import { useFrame } from "@/page/frame-context";
import { PreviewDetails, ReceiptDetails } from "./change-details";
import { canDecide, canUndo, changeNotes, changeTitle, CLASS_WORDS, editableOperation, STATUS_WORDS, type ChangeRecord, type ChangeStatus } from "./change-record";
import { reportDecision } from "./service";
import { putChange } from "./threads";
import { changeOf } from "./tool-loop";

const STATUS_BADGE: Record<ChangeStatus, BadgeVariant> = {
  proposed: "info",
  stale: "warning",
  applied: "success",
  rejected: "secondary",
  undone: "secondary",
  failed: "destructive",
};

type Action = "apply" | "reject" | "undo" | "edit";

export const DRAFT_TO_EDIT = "Draft to edit";

/** Where the draft a change created opens for editing. */
function draftRoute(change: ChangeRecord): { to: string; params: { id: string } } | null {
  const created = change.receipt?.created.find((record) => record.table === "invoices" || record.table === "quotes");
  if (!created) return null;
  return { to: created.table === "quotes" ? "/invoices/quotes/$id" : "/invoices/$id", params: { id: created.id } };
}

// What the service hears of: the person's decisions, not a preview made again.
const DECIDED: ReadonlySet<ChangeStatus> = new Set(["applied", "rejected", "undone"]);

// A change's amounts may be in any currency its plan moves.
const formatters = new Map<string, MoneyFormatter>();

function moneyIn(currency: string, locale: string): MoneyFormatter {
  const key = `${locale} ${currency}`;
  let money = formatters.get(key);
  if (!money) {
    money = makeMoney(currency, locale);
    formatters.set(key, money);
  }
  return money;
}

function outcomeOf(reply: unknown): { code: string | null; message: string | null } {
  const { code, message } = (reply ?? {}) as { code?: unknown; message?: unknown };
  return { code: typeof code === "string" ? code : null, message: typeof message === "string" ? message : null };
}

export function ChangeCard({ threadId, change }: { threadId: string; change: ChangeRecord }) {
  const frame = useFrame();
  const navigate = useNavigate();
  const locale = localeForPack(frame.packId);
  const moneyOf = (currency: string) => moneyIn(currency, locale);
  const [busy, setBusy] = useState<Action | null>(null);
  const [note, setNote] = useState<string | null>(null);

  // An automatic change is marked seen once its card shows; a failed mark only leaves it unseen.
  useEffect(() => {
    if (!change.auto || change.reviewed) return;
    void db
      .aiChangeReviewed(change.id)
      .then((reply: unknown) => {
        const record = changeOf(reply);
        if (record) putChange(threadId, record);
      })
      .catch(() => {});
  }, [change.auto, change.reviewed, change.id, threadId]);

  // The person takes the proposal over: the same document proposed again as a
  // draft, the first turned down, the draft made at once and opened to edit.
  const editAsDraft = async () => {
    const operation = editableOperation(change)!;
    const draft = operation.op === "invoice.create" ? { ...operation, issue: false } : operation;
    const saved = changeOf(
      await db.aiChangeSave({
        callId: crypto.randomUUID(),
        threadId: change.request.threadId ?? threadId,
        turnId: change.request.turnId ?? null,
        title: DRAFT_TO_EDIT,
        operations: [draft],
        typedMessages: change.request.typedMessages ?? [],
      }),
    );
    if (!saved) throw new Error("The draft could not be prepared. Try again.");
    putChange(threadId, saved);
    const rejected = changeOf(await db.aiChangeReject(change.id));
    if (rejected) {
      putChange(threadId, rejected);
      reportDecision(threadId, rejected.id, rejected.status);
    }
    const applied = changeOf(await db.aiChangeApply(saved.id, saved.previewHash, "tap"));
    if (!applied) throw new Error("The draft could not be made. Try again.");
    putChange(threadId, applied);
    reportDecision(threadId, applied.id, applied.status);
    await invalidateBooks();
    const route = draftRoute(applied);
    if (route) void navigate({ to: route.to as never, params: route.params as never });
  };

  const act = async (action: Action) => {
    setBusy(action);
    setNote(null);
    try {
      if (action === "edit") {
        await editAsDraft();
        return;
      }
      let reply: unknown;
      if (action === "apply") reply = await db.aiChangeApply(change.id, change.previewHash, "tap");
      else if (action === "reject") reply = await db.aiChangeReject(change.id);
      else reply = await db.aiChangeUndo(change.id);
      const record = changeOf(reply);
      const outcome = outcomeOf(reply);
      // An undo is a proposal of its own: this change stays applied until the undo is.
      if (record) putChange(threadId, record);
      if (action === "apply" && outcome.code !== null && outcome.message) setNote(outcome.message);
      if (record && action !== "undo" && DECIDED.has(record.status)) {
        reportDecision(threadId, record.id, record.status);
        // An applied undo leaves the changes it undid undone.
        for (const undone of record.status === "applied" ? record.undoOf : []) {
          const reread = changeOf(await db.aiChangeGet(undone));
          if (!reread) continue;
          putChange(threadId, reread);
          reportDecision(threadId, reread.id, reread.status);
        }
      }
      await invalidateBooks();
    } catch (error) {
      setNote(error instanceof Error && error.message ? error.message : "That didn't work. Try again.");
    } finally {
      setBusy(null);
    }
  };

  const title = changeTitle(change);
  const { lines = [], effects = [], amount } = change.preview;
  const firstCurrency = effects[0]?.currency ?? null;
  const notes = changeNotes(change);
  const editable = editableOperation(change) !== null && frame.offers("aiChangeSave");
  const draftOpen = change.status === "applied" && change.request.title === DRAFT_TO_EDIT ? draftRoute(change) : null;
  const summary = change.preview.summary?.trim();
  const currency = typeof frame.status?.company?.currency === "string" ? frame.status.company.currency : firstCurrency;
  const money = currency ? moneyOf(currency) : null;
  return (
    <Card size="sm" role="article" aria-label={title} data-slot="assistant-change">
      <CardHeader>
        <CardTitle className="flex flex-wrap items-center gap-2">
          {title}
          <Badge variant={STATUS_BADGE[change.status]}>{STATUS_WORDS[change.status]}</Badge>
          {change.auto && <Badge variant="outline">Applied by the assistant</Badge>}
          {change.preview.class && change.preview.class !== "Look" && canDecide(change) && <Badge variant="outline">{CLASS_WORDS[change.preview.class]}</Badge>}
        </CardTitle>
        {change.undoOf.length > 0 && <CardDescription>Undoes an earlier change.</CardDescription>}
        {summary && summary !== title && <CardDescription>{summary}</CardDescription>}
      </CardHeader>
      <CardContent className="flex flex-col gap-3 text-sm">
        {lines.length > 0 && (
          <ul className="flex flex-col gap-1" aria-label="What it will do">
            {lines.map((line, index) => (
              <li key={index}>
                <span className="font-medium">{line.label}</span>
                {line.before ? <span className="text-muted-foreground"> · was {line.before}</span> : null}
                {line.after ? <span className="text-muted-foreground"> · {line.after}</span> : null}
              </li>
            ))}
          </ul>
        )}
        {effects.length > 0 && (
          <dl className="grid grid-cols-[1fr_auto] gap-x-4 gap-y-1" aria-label="Amounts">
            {effects.map((effect, index) => (
              <div key={index} className="contents">
                <dt>{effect.label}</dt>
                <dd className="text-right tabular-nums">{moneyOf(effect.currency).exact(effect.delta)}</dd>
              </div>
            ))}
          </dl>
        )}
        {typeof amount === "number" && firstCurrency && (
          <p>
            Amount: <span className="font-medium tabular-nums">{moneyOf(firstCurrency).exact(amount)}</span>
          </p>
        )}
        <PreviewDetails change={change} money={money} />
        <ReceiptDetails change={change} money={money} />
        {notes.length > 0 && canDecide(change) && (
          <ul className="list-disc pl-5 text-amber-800 dark:text-amber-300" aria-label="Check before applying">
            {notes.map((text, index) => (
              <li key={index}>{text}</li>
            ))}
          </ul>
        )}
        {note && <FieldError messages={[note]} />}
      </CardContent>
      {(canDecide(change) || canUndo(change)) && (
        <CardFooter className="gap-2">
          {draftOpen && (
            <Button size="sm" onClick={() => void navigate({ to: draftOpen.to as never, params: draftOpen.params as never })}>
              Open the draft
            </Button>
          )}
          {canDecide(change) && (
            <>
              <Button size="sm" disabled={busy !== null} onClick={() => void act("apply")}>
                {busy === "apply" ? "Applying…" : "Apply"}
              </Button>
              <Button size="sm" variant="outline" disabled={busy !== null} onClick={() => void act("reject")}>
                Reject
              </Button>
              {editable && (
                <Button size="sm" variant="ghost" disabled={busy !== null} onClick={() => void act("edit")}>
                  {busy === "edit" ? "Making the draft…" : "Edit as a draft"}
                </Button>
              )}
            </>
          )}
          {canUndo(change) && (
            <Button size="sm" variant="outline" disabled={busy !== null} onClick={() => void act("undo")}>
              {busy === "undo" ? "Preparing the undo…" : "Undo"}
            </Button>
          )}
        </CardFooter>
      )}
    </Card>
  );
}
