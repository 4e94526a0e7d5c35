// The undo of a money entry that the record form and the money screen share: a supplier
// payment is undone and the bill it paid voided, a bill is voided, and any other entry is
// reversed, each through its own engine method.
import { db } from "@/engine/client";

export const UNDO_REASON = "Undone";

/** Which engine methods the undo may use, as the caller's gate answers. */
export interface UndoMethods {
  offers: (method: string) => boolean;
}

/** The entry to undo: its id and the date its reversal takes. */
export interface UndoneEntry {
  entryId: string;
  date: string;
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
export async function undoEntry(row: UndoneEntry, gate: UndoMethods): Promise<"payment" | "bill" | "entry"> {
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
