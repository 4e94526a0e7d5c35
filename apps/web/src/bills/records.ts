// The engine's purchase records as the bill screens read them, and the reads they share
// under the `db` query keys that every write marks stale.
import { queryOptions } from "@tanstack/react-query";
import { db } from "@/engine/client";

export type BillStatus = "draft" | "pending_approval" | "approved" | "open" | "partially_paid" | "paid" | "void";

export interface PurchaseDims {
  branchId?: string | null;
  departmentId?: string | null;
  projectId?: string | null;
}

export interface PurchaseLine {
  accountId: string | null;
  itemId?: string | null;
  description: string;
  quantity: number;
  unitPrice: number;
  discount?: number;
  taxClass: string;
  taxRateBps?: number;
  priceIncludesVat?: boolean;
  vatOverride?: number | null;
  overrideNote?: string | null;
  poLineId?: string | null;
  receiptLineId?: string | null;
}

export interface BillInput {
  contactId: string;
  issueDate: string;
  dueDate?: string | null;
  supplierNumber?: string | null;
  lines: PurchaseLine[];
  notes?: string | null;
  attachmentId?: string | null;
}

export interface Bill {
  id: string;
  number: string;
  status: BillStatus;
  input: BillInput;
  lineIds: string[];
  subtotal: number;
  tax: number;
  total: number;
  amountPaid: number;
  outstanding: number;
  entryId: string | null;
  reversalEntryId: string | null;
  replacesId: string | null;
  overrideNote: string | null;
  voidReason: string | null;
}

export interface Allocation {
  billId: string;
  amount: number;
}

export interface SupplierPayment {
  id: string;
  contactId: string;
  date: string;
  moneyAccountId: string;
  amount: number;
  cashAmount: number;
  withholdingAmount: number;
  allocations: Allocation[];
  entryId: string | null;
  reversalEntryId: string | null;
  reference: string | null;
  sourcePaymentId: string | null;
  availableCredit: number;
}

export interface Contact {
  id: string;
  name: string;
  kind?: string;
  taxId?: string | null;
  phone?: string | null;
}

import type { WithholdingDeduction, WithholdingPreview } from "@/bill-withholding";

export type { WithholdingDeduction, WithholdingPreview };

export interface PurchaseWarning {
  code: string;
  line: number;
  message: string;
  expected: number;
  actual: number;
}

export interface StatementLine {
  date: string;
  entryId: string;
  billId?: string | null;
  paymentId?: string | null;
  description: string;
  amount: number;
  balance: number;
}

export interface SupplierStatement {
  contactId: string;
  supplierName: string;
  opening: number;
  lines: StatementLine[];
  closing: number;
  availableCredit: number;
}

export type OrderStatus =
  | "draft"
  | "pending_approval"
  | "approved"
  | "sent"
  | "partially_received"
  | "received"
  | "billed"
  | "closed"
  | "cancelled";

export interface PurchaseOrderLine extends PurchaseLine {
  id: string;
  receivedQuantity: number;
  billedQuantity: number;
}

export interface PurchaseOrder {
  id: string;
  number: string;
  status: OrderStatus;
  input: { contactId: string; date: string; expectedDate?: string | null; lines: PurchaseLine[]; notes?: string | null };
  lines: PurchaseOrderLine[];
  subtotal: number;
  tax: number;
  total: number;
  note: string | null;
}

export interface GoodsReceipt {
  id: string;
  poId: string;
  date: string;
  lines: { poLineId: string; quantity: number; unitCost: number; billedQuantity: number }[];
  entryId: string | null;
  reversalEntryId: string | null;
  note: string | null;
}

export type RunStatus = "draft" | "pending_approval" | "approved" | "file_produced" | "paid" | "cancelled" | "reversed" | "partially_reversed";

export interface RunSupplier {
  contactId: string;
  name: string;
  details: { method?: string } | null;
  allocations: Allocation[];
  gross: number;
  cash: number;
  withheld: number;
  availableCredit: number;
  suggestedCreditOffset: number;
}

export interface RunPreview {
  suppliers: RunSupplier[];
  withholding: WithholdingPreview;
  warnings: string[];
  budgetAvailable?: unknown;
}

export interface BulkLayout {
  id: string;
  name: string;
  columns: string[];
  verified: boolean;
}

export interface BulkFile {
  layout: BulkLayout;
  csv: string;
  count: number;
  total: number;
  warnings: string[];
}

export interface PaymentRunInput {
  moneyAccountId: string;
  paymentDate: string;
  lines: Allocation[];
  note?: string;
}

export interface PaymentRun {
  id: string;
  status: RunStatus;
  input: PaymentRunInput;
  lines: { id: string; billId: string; amount: number; status: string; paymentId: string | null; failureNote: string | null }[];
  preview: RunPreview | null;
  files: BulkFile[];
  note: string | null;
  cashPaid: number;
  paidSuppliers: { contactId: string; cash: number }[];
}

export interface DueBill extends Bill {
  runId: string | null;
  runPaymentDate: string | null;
}

export const billsQuery = queryOptions({
  queryKey: ["db", "listBills"],
  queryFn: async () => ((await db.listBills()) ?? []) as Bill[],
});

/** The same list's first bills, by due date as the whole list is. */
export const firstBills = async (limit: number) => ((await db.listBills({ limit })) ?? []) as Bill[];

export const billQuery = (id: string) =>
  queryOptions({ queryKey: ["db", "getBill", id], queryFn: async () => (await db.getBill(id)) as Bill, meta: { inlineError: true } });

export const suppliersQuery = queryOptions({
  queryKey: ["db", "listContacts", "supplier"],
  queryFn: async () => ((await db.listContacts({ kind: "supplier" })) ?? []) as Contact[],
});

export const paymentsQuery = (contactId?: string) =>
  queryOptions({
    queryKey: ["db", "listSupplierPayments", contactId ?? null],
    queryFn: async () => ((await (contactId ? db.listSupplierPayments(contactId) : db.listSupplierPayments())) ?? []) as SupplierPayment[],
  });

export const ordersQuery = queryOptions({
  queryKey: ["db", "listPurchaseOrders"],
  queryFn: async () => ((await db.listPurchaseOrders()) ?? []) as PurchaseOrder[],
});

export const orderQuery = (id: string) =>
  queryOptions({
    queryKey: ["db", "getPurchaseOrder", id],
    queryFn: async () => (await db.getPurchaseOrder(id)) as PurchaseOrder,
    meta: { inlineError: true },
  });

export const runsQuery = queryOptions({
  queryKey: ["db", "listPaymentRuns"],
  queryFn: async () => ((await db.listPaymentRuns()) ?? []) as PaymentRun[],
});

export const runQuery = (id: string) =>
  queryOptions({ queryKey: ["db", "getPaymentRun", id], queryFn: async () => (await db.getPaymentRun(id)) as PaymentRun, meta: { inlineError: true } });
