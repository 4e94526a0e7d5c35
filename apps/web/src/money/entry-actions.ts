// What cancelling a money entry does in the engine: the step that can record it again,
// read before it goes, and the undo itself, through the purchase documents where the
// entry is a bill or a supplier payment and a reversal otherwise.
import { db } from "@/engine/client";
import type { Account } from "@/books";
import { quickRecordAgain, restoreKind, type HistoryRow, type JournalEntry } from "./money-rules";

export const UNDO_REASON = "Undone";

/** Which engine methods the cancel may use, as the screen's gate answers. */
export interface CancelMethods {
  offers: (method: string) => boolean;
}

interface EvidenceRow {
  entryId: string;
  billId?: string | null;
  [field: string]: unknown;
}

interface AttachmentMeta {
  id: string;
}

/** Reads what the entry needs to be recorded again; null when it cannot be. */
export async function prepareRestore(row: HistoryRow, byId: ReadonlyMap<string, Account>, gate: CancelMethods): Promise<(() => Promise<void>) | null> {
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

interface SupplierPayment {
  id: string;
  entryId: string;
  reversalEntryId?: string | null;
  allocations?: { billId: string; amount: number }[];
}

interface Bill {
  id: string;
  number: string;
  status: string;
  entryId?: string | null;
  input: { issueDate: string };
}

/** The payment was undone, but a bill it paid could not be voided. */
export class BillStillOpen extends Error {
  constructor(
    readonly billNumber: string,
    readonly reason: string,
  ) {
    super(`Payment undone. ${billNumber} is still open`);
    this.name = "BillStillOpen";
  }
}

const messageOf = (error: unknown) => (error instanceof Error ? error.message : String(error));

/** Undoes the entry the way its document undoes; answers which way it went. */
export async function undoEntry(row: HistoryRow, gate: CancelMethods): Promise<"payment" | "bill" | "entry"> {
  const purchases = gate.offers("listBills") && gate.offers("voidBill");
  const bills = purchases ? ((await db.listBills()) as Bill[]) : [];
  if (purchases && gate.offers("listSupplierPayments") && gate.offers("undoBillPayment")) {
    const payments = (await db.listSupplierPayments()) as SupplierPayment[];
    const payment = payments.find((candidate) => candidate.entryId === row.entryId);
    if (payment) {
      if (!payment.reversalEntryId) await db.undoBillPayment(payment.id, row.date);
      for (const allocation of payment.allocations ?? []) {
        const bill = bills.find((candidate) => candidate.id === allocation.billId);
        if (!bill || bill.status === "void") continue;
        try {
          await db.voidBill(bill.id, bill.input.issueDate, UNDO_REASON);
        } catch (error) {
          throw new BillStillOpen(bill.number, messageOf(error));
        }
      }
      return "payment";
    }
  }
  const bill = bills.find((candidate) => candidate.entryId === row.entryId);
  if (bill) {
    await db.voidBill(bill.id, bill.input.issueDate, UNDO_REASON);
    return "bill";
  }
  await db.reverseEntry(row.entryId, row.date);
  return "entry";
}
