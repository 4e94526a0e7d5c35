// The sales records as the engine answers them: invoices with their lines and payments,
// credit notes, quotes, repeating invoices, customer statement activity and contacts.
import type { DimensionKind } from "@/kit";

export type Dims = Partial<Record<DimensionKind, string>>;

export type TaxClassWord = "standard" | "reduced" | "zero_rated" | "exempt" | "non_vat";

/** One sale line, as sent and as stored; fields the screens do not edit ride along untouched. */
export interface SaleLine {
  dims?: Dims;
  itemId?: string;
  unit?: string;
  stockOverrideNote?: string;
  stockUnitCost?: number;
  confirmOversell?: boolean;
  description: string;
  quantity: number;
  unitPrice: number;
  taxRateBps: number;
  taxClass?: TaxClassWord;
  priceIncludesVat?: boolean;
  discount?: number;
  batchId?: string;
  batchNote?: string;
}

export type InvoiceStatus = "draft" | "issued" | "partially_paid" | "paid" | "void";

export interface EtimsSigned {
  invoiceNumber?: string | null;
  signedAt?: string | null;
  etimsUrl?: string | null;
  [key: string]: unknown;
}

export interface Invoice {
  dims: Dims;
  id: string;
  number: string;
  contactId: string;
  customerName: string;
  issueDate: string;
  dueDate: string;
  status: InvoiceStatus;
  lines: SaleLine[];
  subtotal: number;
  tax: number;
  total: number;
  amountPaid: number;
  credited: number;
  outstanding: number;
  overdue: boolean;
  entryId: string | null;
  voidReason: string | null;
  issuedAt: string | null;
  notes: string | null;
  etims: EtimsSigned | null;
  recurringId: string | null;
  externalRef?: string;
  salesRepId: string | null;
}

export interface InvoicePayment {
  id: string;
  invoiceId: string;
  entryId: string;
  amount: number;
  date: string;
  moneyAccountId: string;
  reference: string | null;
  reversalEntryId: string | null;
}

export interface CreditNoteLine {
  dims?: Dims;
  invoiceLine: number;
  itemId?: string;
  description: string;
  quantity: number;
  unitPrice: number;
  taxRateBps: number;
  restock?: boolean;
}

export interface CreditNote {
  dims: Dims;
  id: string;
  number: string;
  invoiceId: string;
  invoiceNumber: string;
  contactId: string;
  customerName: string;
  date: string;
  reason: string;
  lines: CreditNoteLine[];
  subtotal: number;
  tax: number;
  total: number;
  entryId: string;
  createdAt: string;
}

export type QuoteStatus = "draft" | "sent" | "accepted" | "declined" | "expired";

export interface Quote {
  branchId: string | null;
  departmentId: string | null;
  projectId: string | null;
  id: string;
  number: string;
  contactId: string | null;
  customerName: string;
  issueDate: string;
  expiryDate: string;
  status: QuoteStatus;
  lines: SaleLine[];
  subtotal: number;
  tax: number;
  total: number;
  notes: string | null;
  salesRepId: string | null;
  invoiceId: string | null;
  invoiceNumber: string | null;
  createdAt: string;
  updatedAt: string;
}

export type Frequency = "weekly" | "monthly" | "quarterly" | "yearly";

export interface RecurringInvoice {
  dims: Dims;
  id: string;
  name: string;
  contactId: string;
  customerName: string;
  lines: SaleLine[];
  notes: string | null;
  frequency: Frequency;
  startDate: string;
  endDate: string | null;
  maxCount: number | null;
  dueDays: number;
  autoIssue: boolean;
  salesRepId: string | null;
  paused: boolean;
  subtotal: number;
  tax: number;
  total: number;
  createdCount: number;
  lastDate: string | null;
  nextDate: string | null;
  state: "active" | "paused" | "ended";
  createdAt: string;
  updatedAt: string;
}

export interface RecurringRunResult {
  created: { scheduleId: string; scheduleName: string; invoiceId: string; number: string; date: string; issued: boolean; total: number }[];
  failed: { scheduleId: string; scheduleName: string; error: string }[];
}

export interface Contact {
  id: string;
  kind: "customer" | "supplier" | "both";
  name: string;
  taxId: string | null;
  phone: string | null;
  email: string | null;
  paymentTermsDays: number;
}

export interface StatementActivity {
  invoices: { id: string; contactId: string; number: string; issueDate: string; dueDate: string; total: number; status: InvoiceStatus }[];
  payments: { invoiceId: string; contactId: string; invoiceNumber: string; date: string; amount: number; reference: string | null }[];
  credits: { invoiceId: string; contactId: string; invoiceNumber: string; date: string; amount: number; number: string }[];
  adjustments: { contactId: string; date: string; amount: number; kind: "credit_used" | "refund" }[];
}

export interface FiscalDoc {
  id: string;
  state: "signed" | "failed" | "queued";
  reason: string | null;
  cuInvoiceNumber: string | null;
  signedAt: string | null;
  qrUrl: string | null;
}

export interface InvoiceFiscal {
  invoiceId: string;
  number: string;
  sale: FiscalDoc | null;
  creditNotes: FiscalDoc[];
}

export interface PostedEntry {
  id: string;
  date: string;
  memo: string;
  lines: { accountId: string; amount: number; memo?: string | null; contactId?: string | null }[];
}
