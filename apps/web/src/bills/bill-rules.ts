// What the bill screens show of the engine's bills and how their forms turn into the
// engine's inputs: the tabs and what each lists, the words and colours of a status, the
// tax choices of a purchase line, and the lines and allocations as the engine reads them.
// The engine judges every input; nothing here refuses what it would accept.
import { isMoneyAccount, type Account } from "@/books";
import { oneTableDocument, type BadgeVariant, type ExportDocument } from "@/kit";
import type { SaleLinePricing, SaleTotals } from "@/wasm/core";
import type { Allocation, Bill, BillInput, BillStatus, OrderStatus, PurchaseLine, RunStatus } from "./records";

export const BILL_TABS = ["to_pay", "draft", "paid", "void", "all", "orders"] as const;
export type BillTab = (typeof BILL_TABS)[number];

export const TAB_LABELS: Record<BillTab, string> = {
  to_pay: "To pay",
  draft: "Drafts",
  paid: "Paid",
  void: "Void",
  all: "All bills",
  orders: "Purchase orders",
};

export function tabOf(raw: unknown): BillTab {
  return (BILL_TABS as readonly unknown[]).includes(raw) ? (raw as BillTab) : "to_pay";
}

const TAB_STATUSES: Record<Exclude<BillTab, "all" | "orders">, readonly BillStatus[]> = {
  to_pay: ["open", "partially_paid"],
  draft: ["draft", "pending_approval", "approved"],
  paid: ["paid"],
  void: ["void"],
};

export const WEEK_DAYS = 7;

/** The day `days` after `day`, both "YYYY-MM-DD". */
export function addDays(day: string, days: number): string {
  const date = new Date(`${day}T00:00:00Z`);
  date.setUTCDate(date.getUTCDate() + days);
  return date.toISOString().slice(0, 10);
}

/**
 * The first day a posted bill may be reversed on, and so where its void or replacement
 * starts: today, or the bill's own date when that is later, so a bill mistyped years
 * ahead is reversed where it nets to nothing.
 */
export function firstReversalDay(bill: Pick<Bill, "input">, today: string): string {
  return today < bill.input.issueDate ? bill.input.issueDate : today;
}

export interface BillFilter {
  tab: BillTab;
  supplier?: string;
  /** Only bills due on or before this day (the "due this week" filter). */
  dueBy?: string;
}

/** The bills a tab lists, in the engine's order (due date, then number). */
export function billsOfTab(bills: readonly Bill[], filter: BillFilter): Bill[] {
  return bills.filter((bill) => {
    if (filter.tab !== "all" && filter.tab !== "orders" && !TAB_STATUSES[filter.tab].includes(bill.status)) return false;
    if (filter.supplier && bill.input.contactId !== filter.supplier) return false;
    if (filter.dueBy && !(bill.input.dueDate && bill.input.dueDate <= filter.dueBy && bill.outstanding > 0)) return false;
    return true;
  });
}

export const BILL_STATUS: Record<BillStatus, { label: string; variant: BadgeVariant }> = {
  draft: { label: "Draft", variant: "outline" },
  pending_approval: { label: "Awaiting approval", variant: "warning" },
  approved: { label: "Approved", variant: "info" },
  open: { label: "To pay", variant: "default" },
  partially_paid: { label: "Part paid", variant: "warning" },
  paid: { label: "Paid", variant: "success" },
  void: { label: "Void", variant: "ghost" },
};

export const ORDER_STATUS: Record<OrderStatus, { label: string; variant: BadgeVariant }> = {
  draft: { label: "Draft", variant: "outline" },
  pending_approval: { label: "Awaiting approval", variant: "warning" },
  approved: { label: "Approved", variant: "info" },
  sent: { label: "Sent", variant: "default" },
  partially_received: { label: "Part received", variant: "warning" },
  received: { label: "Received", variant: "success" },
  billed: { label: "Billed", variant: "success" },
  closed: { label: "Closed", variant: "ghost" },
  cancelled: { label: "Cancelled", variant: "ghost" },
};

export const RUN_STATUS: Record<RunStatus, { label: string; variant: BadgeVariant }> = {
  draft: { label: "Draft", variant: "outline" },
  pending_approval: { label: "Awaiting approval", variant: "warning" },
  approved: { label: "Approved", variant: "info" },
  file_produced: { label: "File made", variant: "default" },
  paid: { label: "Paid", variant: "success" },
  cancelled: { label: "Cancelled", variant: "ghost" },
  reversed: { label: "Reversed", variant: "ghost" },
  partially_reversed: { label: "Part reversed", variant: "warning" },
};

/**
 * How a run can still be ended, as the engine cancels it: before anything is paid a
 * cancellation leaves the books as they were ("cancel"); once the bank has paid, the
 * same call undoes the run's supplier payments ("undo"), which is all that is left to
 * do for money already sent. A cancelled run, or one whose payments are all undone,
 * has nothing left to end.
 */
export function runEnding(status: RunStatus): "cancel" | "undo" | null {
  if (status === "paid" || status === "partially_reversed") return "undo";
  if (status === "cancelled" || status === "reversed") return null;
  return "cancel";
}

/** The tax of a purchase line as one choice: class and rate together. */
export const TAX_CHOICES = [
  { value: "standard:1600", label: "VAT 16%" },
  { value: "reduced:800", label: "VAT 8%" },
  { value: "zero_rated:0", label: "Zero-rated" },
  { value: "exempt:0", label: "Exempt" },
  { value: "non_vat:0", label: "No VAT" },
] as const;

// Assets nobody buys on a bill: the money that pays it, what customers owe and the VAT
// the bill itself claims.
const NOT_BOUGHT_ROLES = new Set(["receivables", "vatInput", "vatWithheldByCustomers"]);

/** Whether a purchase line may go to the account: a cost, or an asset that is bought (equipment, stock). */
export function boughtOnABill(account: Account): boolean {
  if (account.archived) return false;
  if (account.type === "expense") return true;
  if (account.type !== "asset") return false;
  return !isMoneyAccount(account) && !NOT_BOUGHT_ROLES.has(account.role ?? "") && !/\.vat\./.test(account.taxTag ?? "");
}

export function taxChoice(line: Pick<PurchaseLine, "taxClass" | "taxRateBps">): string {
  return `${line.taxClass}:${line.taxRateBps ?? 0}`;
}

/** A line of the bill or order form; quantity is kept as typed. */
export interface LineDraft {
  key: string;
  accountId: string | null;
  /** A stock item bought on the line, instead of an account. */
  itemId: string | null;
  description: string;
  quantity: string;
  unitPrice: number | null;
  tax: string;
  priceIncludesVat: boolean;
  vatOverride: number | null;
  overrideNote: string;
  poLineId?: string | null;
  receiptLineId?: string | null;
}

export function blankLine(key: string): LineDraft {
  return { key, accountId: null, itemId: null, description: "", quantity: "1", unitPrice: null, tax: "standard:1600", priceIncludesVat: false, vatOverride: null, overrideNote: "" };
}

export function isBlank(line: LineDraft): boolean {
  return !line.accountId && !line.itemId && !line.description.trim() && line.unitPrice === null;
}

export function lineDraft(key: string, line: PurchaseLine): LineDraft {
  return {
    key,
    accountId: line.accountId,
    itemId: line.itemId ?? null,
    description: line.description,
    quantity: String(line.quantity),
    unitPrice: line.unitPrice,
    tax: taxChoice(line),
    priceIncludesVat: !!line.priceIncludesVat,
    vatOverride: line.vatOverride ?? null,
    overrideNote: line.overrideNote ?? "",
    poLineId: line.poLineId ?? null,
    receiptLineId: line.receiptLineId ?? null,
  };
}

// A quantity that is not a number still goes to the engine as typed, so its refusal
// is the engine's sentence and not one of ours.
function quantityOf(text: string): number | string {
  const value = Number(text.trim().replace(/,/g, ""));
  return text.trim() !== "" && Number.isFinite(value) ? value : text;
}

export function lineInput(line: LineDraft): PurchaseLine {
  const [taxClass, rate] = line.tax.split(":");
  return {
    accountId: line.itemId ? null : line.accountId,
    itemId: line.itemId,
    description: line.description.trim(),
    quantity: quantityOf(line.quantity) as number,
    unitPrice: line.unitPrice ?? 0,
    taxClass: taxClass!,
    taxRateBps: Number(rate),
    priceIncludesVat: line.priceIncludesVat,
    vatOverride: line.vatOverride,
    overrideNote: line.overrideNote.trim() || null,
    poLineId: line.poLineId ?? null,
    receiptLineId: line.receiptLineId ?? null,
  };
}

export interface BillDraft {
  contactId: string | null;
  issueDate: string;
  dueDate: string;
  supplierNumber: string;
  notes: string;
  lines: LineDraft[];
}

/** The form as `createBill` reads it: blank lines left out, empty texts absent. */
export function billInput(draft: BillDraft): BillInput {
  return {
    contactId: draft.contactId ?? "",
    issueDate: draft.issueDate,
    dueDate: draft.dueDate || null,
    supplierNumber: draft.supplierNumber.trim() || null,
    notes: draft.notes.trim() || null,
    lines: draft.lines.filter((line) => !isBlank(line)).map(lineInput),
  };
}

/** The line's amount before VAT, for the withholding editor's preview. */
export function lineNet(line: LineDraft): number {
  const quantity = Number(line.quantity);
  const gross = Number.isFinite(quantity) ? Math.round(quantity * (line.unitPrice ?? 0)) : 0;
  const [taxClass, rate] = line.tax.split(":");
  if (!line.priceIncludesVat || (taxClass !== "standard" && taxClass !== "reduced")) return gross;
  return Math.round((gross * 10_000) / (10_000 + Number(rate)));
}

export interface DraftTotals {
  net: number;
  vat: number;
  total: number;
}

/**
 * The bill's sums before it is issued, as issuing it would post them: each line priced
 * by the engine's rule for a line of a document, then its VAT replaced by the typed
 * override, which an inclusive price takes out of the net. None while a line does not
 * price (a quantity that is no number, a price too large).
 */
export function draftTotals(lines: readonly LineDraft[], price: (lines: SaleLinePricing[]) => SaleTotals): DraftTotals | null {
  const kept = lines.filter((line) => !isBlank(line));
  const pricing = kept.map((line) => {
    const { quantity, unitPrice, taxClass, taxRateBps, priceIncludesVat } = lineInput(line);
    return { quantity, unitPrice, taxClass: taxClass as SaleLinePricing["taxClass"], taxRateBps: taxRateBps ?? 0, priceIncludesVat: !!priceIncludesVat };
  });
  if (pricing.some((line) => typeof line.quantity !== "number")) return null;
  let priced: SaleTotals;
  try {
    priced = price(pricing);
  } catch {
    // A line the pricing cannot read at all; issuing it gives the engine's own refusal.
    return null;
  }
  const sums: DraftTotals = { net: 0, vat: 0, total: 0 };
  for (const [at, line] of kept.entries()) {
    const one = priced.lines[at];
    if (!one || one.error !== undefined) return null;
    const vat = line.vatOverride ?? one.vat;
    sums.net += line.priceIncludesVat ? one.net + one.vat - vat : one.net;
    sums.vat += vat;
  }
  sums.total = sums.net + sums.vat;
  return sums;
}

/** Amounts chosen per bill, as the engine's allocations: nothing chosen is left out. */
export function allocationsOf(amounts: ReadonlyMap<string, number | null>): Allocation[] {
  return [...amounts].flatMap(([billId, amount]) => (amount && amount > 0 ? [{ billId, amount }] : []));
}

export function sumOf(allocations: readonly Allocation[]): number {
  return allocations.reduce((sum, each) => sum + each.amount, 0);
}

/**
 * The account a payment run pays from until one is chosen: the first bank account, since
 * the bank sends a run's transfers; else the first place money is kept.
 */
export function runAccountOf(places: readonly { id: string; role?: string | null }[]): string {
  return (places.find((place) => place.role === "bank") ?? places[0])?.id ?? "";
}

/** Whether a bill can still be changed in the form (only a draft can). */
export function editable(bill: Pick<Bill, "status">): boolean {
  return bill.status === "draft";
}

export function payable(bill: Pick<Bill, "status">): boolean {
  return bill.status === "open" || bill.status === "partially_paid";
}

export interface MatchSettings {
  quantityTolerance: number;
  priceToleranceBps: number;
}

const PLAIN_NUMBER = /^-?(\d+\.?\d*|\.\d+)$/;
const BPS_PER_PERCENT = 100;

/** A plain decimal as typed (a minus sign kept, for the engine to judge); null when it reads as no number. */
export function readNumber(text: string): number | null {
  const trimmed = text.trim();
  return PLAIN_NUMBER.test(trimmed) ? Number(trimmed) : null;
}

/** A percentage as whole basis points; null when it is no number or finer than a basis point. */
export function bpsFromPercent(text: string): number | null {
  const percent = readNumber(text);
  if (percent === null) return null;
  const bps = Math.round(percent * BPS_PER_PERCENT);
  return Math.abs(bps - percent * BPS_PER_PERCENT) < 1e-6 ? bps : null;
}

export function percentFromBps(bps: number): string {
  return String(bps / BPS_PER_PERCENT);
}

/** The bills issued in a period as the list every export format writes, each with its supplier. */
export function billsDocument(bills: readonly Bill[], suppliers: readonly { id: string; name: string }[], range: { from: string; to: string }): ExportDocument {
  const names = new Map(suppliers.map((supplier) => [supplier.id, supplier.name]));
  const shown = bills.filter((bill) => bill.input.issueDate >= range.from && bill.input.issueDate <= range.to);
  return oneTableDocument(
    { kind: "list.bills", title: "Bills", from: range.from, to: range.to },
    [
      { label: "Number", kind: "text" },
      { label: "Supplier", kind: "text", weight: 2 },
      { label: "Supplier's number", kind: "text" },
      { label: "Date", kind: "date" },
      { label: "Due", kind: "date" },
      { label: "Status", kind: "text" },
      { label: "Total", kind: "money" },
      { label: "To pay", kind: "money" },
    ],
    shown.map(({ number, input, status, total, outstanding }) => ({
      cells: [number, names.get(input.contactId) ?? "", input.supplierNumber ?? "", input.issueDate, input.dueDate ?? "", BILL_STATUS[status]?.label ?? status, total, outstanding],
    })),
  );
}
