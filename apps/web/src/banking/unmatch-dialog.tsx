// Taking an item out of its match: a statement line goes back to review, a journal line
// is freed to match again. What the match linked stays in the books; a difference booked
// with the match is reversed unless the person keeps it.
import { useState, type ReactNode } from "react";
import { db } from "@/engine/client";
import { Checkbox, NoteDialog, type MoneyFormatter } from "@/kit";
import { Refusal, useWrite } from "./common";
import { unmatchTarget, type ReconItem } from "./reconcile-rules";

export const KEEP_DIFFERENCE = "Keep the difference entries";

/** The choice every unmatch offers: a difference booked with the match is reversed unless kept. */
export function KeepDifference({ keep, onKeep }: { keep: boolean; onKeep: (keep: boolean) => void }) {
  return (
    <label className="flex items-start gap-2 text-sm" data-slot="keep-difference">
      <Checkbox checked={keep} onCheckedChange={onKeep} aria-label={KEEP_DIFFERENCE} className="mt-0.5" />
      <span>
        {KEEP_DIFFERENCE}
        <span className="block text-xs text-muted-foreground">A difference booked with the match stays in your books instead of being reversed.</span>
      </span>
    </label>
  );
}

// One unmatch, on whichever side: the reason and the keep choice go to the engine's write.
function UnmatchNoteDialog({ method, title, description, unmatch, onClose, children }: { method: string; title: string; description: string; unmatch: (reason: string | null, keep: boolean) => Promise<unknown>; onClose: () => void; children?: ReactNode }) {
  const [keep, setKeep] = useState(false);
  const write = useWrite();
  return (
    <NoteDialog
      open
      onOpenChange={(open) => !open && onClose()}
      method={method}
      title={title}
      description={description}
      label="Reason"
      noteOptional
      destructive
      confirmLabel="Unmatch"
      onConfirm={(reason) => write.run(() => unmatch(reason || null, keep)).then(onClose)}
    >
      {children}
      <KeepDifference keep={keep} onKeep={setKeep} />
      <Refusal message={write.problem} />
    </NoteDialog>
  );
}

/** Unmatching one statement line, as the review page and the bank match offer it. */
export function UnmatchLineDialog({ lineId, onClose, children }: { lineId: string; onClose: () => void; children?: ReactNode }) {
  return (
    <UnmatchNoteDialog
      method="unmatchStatementLine"
      title="Unmatch this line?"
      description="The line goes back to review. What it was booked to stays in your books."
      unmatch={(reason, keep) => db.unmatchStatementLine(lineId, reason, keep)}
      onClose={onClose}
    >
      {children}
    </UnmatchNoteDialog>
  );
}

/** The bank match's unmatch of one matched item, on the side it is on. */
export function UnmatchDialog({ item, money, onClose }: { item: ReconItem; money: MoneyFormatter; onClose: () => void }) {
  const target = unmatchTarget(item);
  if (!target) return null;
  const summary = (
    <p className="text-sm" data-slot="unmatch-item">
      {item.description || "—"} · {money.exact(item.amount)}
    </p>
  );
  if (target.kind === "book") {
    return (
      <UnmatchNoteDialog
        method="unmatchBookLine"
        title="Unmatch this entry?"
        description="The entry stays in your books and can be matched again. The statement lines it was matched with go back to review."
        unmatch={(reason, keep) => db.unmatchBookLine(target.entryId, target.lineNo, reason, keep)}
        onClose={onClose}
      >
        {summary}
      </UnmatchNoteDialog>
    );
  }
  return (
    <UnmatchLineDialog lineId={target.lineId} onClose={onClose}>
      {summary}
    </UnmatchLineDialog>
  );
}
