// Approving or rejecting one document at its current step: an optional note (needed
// where the engine says so: one's own request, a second step) or a reason. A refusal
// about the note stands at the field; a document that moved on since it was read
// closes the dialog and every read is read again.
import { useState } from "react";
import { DbError } from "@/base/db-error";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { NoteDialog } from "@/kit";
import { engineSentence } from "@/notify/engine-sentence";
import { toast } from "@/notify/notify";

export const DECISION_WORDS = {
  approve: "Approve",
  reject: "Reject",
  approveTitle: (title: string) => `Approve ${title}?`,
  rejectTitle: (title: string) => `Reject ${title}?`,
  approveBody: "Once every step is approved the document is recorded.",
  rejectBody: "The person who sent it sees your reason and can change it and send it again.",
  noteOptional: "Note (optional)",
  noteNeeded: "Note (needed)",
  reason: "Reason",
  needReason: "Add a reason for rejecting this document",
  approved: "Approved",
  rejected: "Rejected",
};

// The answers after which the document is no longer the one the member looked at.
const MOVED_ON = new Set(["APPROVAL_STALE", "CONFLICT", "NOT_FOUND"]);
// The refusals of an approval that are about its note: they stand at the note field.
const NOTE_REFUSALS = new Set(["NOTE_REQUIRED", "INVALID_INPUT"]);

export interface Decision {
  docKind: string;
  docId: string;
  title: string;
  /** Why approving needs a note from this member, when it does. */
  noteNeeded?: string | null;
  approve: boolean;
}

export function DecisionDialog({ decision, onDecided, onClose }: { decision: Decision; onDecided?: (decision: Decision) => void; onClose: () => void }) {
  const [noteRefusal, setNoteRefusal] = useState<string | null>(null);
  const { approve, title } = decision;
  const noteNeeded = approve ? (decision.noteNeeded ?? null) : null;
  const decide = async (note: string) => {
    setNoteRefusal(null);
    try {
      await db.decideApproval(decision.docKind, decision.docId, approve, note || null);
    } catch (error) {
      if (error instanceof DbError && NOTE_REFUSALS.has(error.code ?? "") && approve && !note) {
        setNoteRefusal(engineSentence(error));
        throw error;
      }
      toast.error(engineSentence(error));
      if (error instanceof DbError && MOVED_ON.has(error.code ?? "")) {
        await invalidateBooks();
        return;
      }
      throw error;
    }
    toast.success(approve ? DECISION_WORDS.approved : DECISION_WORDS.rejected, { description: title });
    onDecided?.(decision);
    await invalidateBooks();
  };
  return (
    <NoteDialog
      open
      onOpenChange={(open) => {
        if (open) return;
        setNoteRefusal(null);
        onClose();
      }}
      method="decideApproval"
      title={approve ? DECISION_WORDS.approveTitle(title) : DECISION_WORDS.rejectTitle(title)}
      description={approve ? DECISION_WORDS.approveBody : DECISION_WORDS.rejectBody}
      label={approve ? (noteNeeded || noteRefusal ? DECISION_WORDS.noteNeeded : DECISION_WORDS.noteOptional) : DECISION_WORDS.reason}
      noteOptional={approve && !noteNeeded}
      needNote={noteNeeded ?? DECISION_WORDS.needReason}
      noteError={noteRefusal}
      confirmLabel={approve ? DECISION_WORDS.approve : DECISION_WORDS.reject}
      destructive={!approve}
      onConfirm={(note) => decide(note)}
    />
  );
}
