// What the inbox reads: the rows waiting for the member's decision, and the documents
// the member sent that approvals holds (credit notes, stock changes, journals) in one
// shape, newest first.
import type { ApprovalState } from "@/approval-common/approval-records";
export type { InboxRow } from "@/approval-common/approval-records";
import { INBOX_WORDS } from "./inbox-words";

export interface HeldCreditNote {
  id: string;
  invoiceNumber: string;
  customerName: string;
  total: number;
  createdAt: string;
  approval: ApprovalState;
}

export interface HeldStockChange {
  id: string;
  itemName: string;
  amount: number;
  createdAt: string;
  approval: ApprovalState;
}

export interface HeldJournal {
  id: string;
  draft: { date: string; memo: string };
  approval: ApprovalState;
}

export interface SentItem {
  kind: "credit_note" | "stock_adjustment" | "journal";
  id: string;
  title: string;
  counterparty: string | null;
  amount: number;
  /** The day or instant it was sent, for the order. */
  at: string;
  approval: ApprovalState;
}

export const DISCARD_METHODS: Readonly<Record<SentItem["kind"], string>> = {
  credit_note: "discardCreditNoteRequest",
  stock_adjustment: "discardStockAdjustmentRequest",
  journal: "discardApprovalJournal",
};

/** One list of what the member sent, newest first; what was approved and recorded has left approvals. */
export function sentItems(credit: readonly HeldCreditNote[], stock: readonly HeldStockChange[], journals: readonly HeldJournal[]): SentItem[] {
  const items: SentItem[] = [
    ...credit.map((note): SentItem => ({ kind: "credit_note", id: note.id, title: INBOX_WORDS.creditNoteFor(note.invoiceNumber), counterparty: note.customerName, amount: note.total, at: note.createdAt, approval: note.approval })),
    ...stock.map((change): SentItem => ({ kind: "stock_adjustment", id: change.id, title: INBOX_WORDS.stockAdjustment(change.itemName), counterparty: null, amount: change.amount, at: change.createdAt, approval: change.approval })),
    ...journals.map((journal): SentItem => ({ kind: "journal", id: journal.id, title: INBOX_WORDS.journal(journal.draft.memo).trim(), counterparty: null, amount: journal.approval.amount ?? 0, at: journal.draft.date, approval: journal.approval })),
  ];
  return items.filter((item) => item.approval.status === "pending_approval" || item.approval.status === "rejected").sort((a, b) => (a.at < b.at ? 1 : a.at > b.at ? -1 : 0));
}
