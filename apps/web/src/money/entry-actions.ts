// The step that records a cancelled money entry again, read before the entry goes; the
// undo itself is the books' own, shared with the record form.
import { db } from "@/engine/client";
import type { Account, UndoMethods } from "@/books";
import { quickRecordAgain, restoreKind, type HistoryRow, type JournalEntry } from "./money-rules";

export { BillStillOpen, undoEntry, UNDO_REASON } from "@/books";

interface EvidenceRow {
  entryId: string;
  billId?: string | null;
  [field: string]: unknown;
}

interface AttachmentMeta {
  id: string;
}

/** Reads what the entry needs to be recorded again; null when it cannot be. */
export async function prepareRestore(row: HistoryRow, byId: ReadonlyMap<string, Account>, gate: UndoMethods): Promise<(() => Promise<void>) | null> {
  const kind = restoreKind(row, byId);
  if (!kind) return null;
  if (kind.kind === "statement") {
    if (!gate.offers("postStatementLines")) return null;
    return async () => {
      await db.postStatementLines([{ lineId: kind.lineId, accountId: kind.accountId }]);
    };
  }
  if (!gate.offers("recordMoney") || !gate.offers("listEntries")) return null;
  const entries = (await db.listEntries({ from: row.date, to: row.date })) as JournalEntry[];
  const entry = entries.find((candidate) => candidate.id === row.entryId);
  if (!entry) return null;
  const evidence =
    gate.offers("listPurchaseEvidence") && gate.offers("setPurchaseEvidence")
      ? ((await db.listPurchaseEvidence()) as EvidenceRow[]).find((candidate) => candidate.entryId === row.entryId)
      : undefined;
  const attachments = gate.offers("listAttachments") && gate.offers("linkAttachment") ? ((await db.listAttachments(row.entryId)) as AttachmentMeta[]) : [];
  return async () => {
    const recorded = (await db.recordMoney(quickRecordAgain(row, entry, kind.accountId))) as { id: string };
    if (evidence) {
      // The engine works out which bill holds the evidence; the row carries the rest.
      const copy: Record<string, unknown> = { ...evidence, entryId: recorded.id };
      delete copy.billId;
      await db.setPurchaseEvidence(copy);
    }
    for (const attachment of attachments) await db.linkAttachment(attachment.id, recorded.id);
  };
}
