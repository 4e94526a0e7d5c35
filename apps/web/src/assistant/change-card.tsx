// A change the assistant proposed, as the person decides on it: what it will
// do, the amounts it moves and anything to check first, with Apply and Reject;
// once applied, Undo proposes its reversal as a card of its own. Only the
// person's own client decides: the assistant's cannot approve.
import { useEffect, useState } from "react";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { Badge, Button, Card, CardContent, CardDescription, CardFooter, CardHeader, CardTitle, localeForPack, makeMoney, type BadgeVariant, FieldError, type MoneyFormatter } from "@/kit";
import { useFrame } from "@/page/frame-context";
import { canDecide, canUndo, changeNotes, changeTitle, STATUS_WORDS, type ChangeRecord, type ChangeStatus } from "./change-record";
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

type Action = "apply" | "reject" | "undo";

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
  const { packId } = useFrame();
  const locale = localeForPack(packId);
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

  const act = async (action: Action) => {
    setBusy(action);
    setNote(null);
    try {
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
  return (
    <Card size="sm" role="article" aria-label={title} data-slot="assistant-change">
      <CardHeader>
        <CardTitle className="flex flex-wrap items-center gap-2">
          {title}
          <Badge variant={STATUS_BADGE[change.status]}>{STATUS_WORDS[change.status]}</Badge>
          {change.auto && <Badge variant="outline">Applied by the assistant</Badge>}
        </CardTitle>
        {change.undoOf.length > 0 && <CardDescription>Undoes an earlier change.</CardDescription>}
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
          {canDecide(change) && (
            <>
              <Button size="sm" disabled={busy !== null} onClick={() => void act("apply")}>
                {busy === "apply" ? "Applying…" : "Apply"}
              </Button>
              <Button size="sm" variant="outline" disabled={busy !== null} onClick={() => void act("reject")}>
                Reject
              </Button>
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
