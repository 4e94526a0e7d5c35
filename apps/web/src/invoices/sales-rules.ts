// What the sales screens work out between the engine's answers and what people see:
// the list's tabs and status words, the document form's values and the input the
// engine takes from them, where an engine refusal is shown, and the customer
// statement's running balance. Every rule of the books stays the engine's: these
// functions only read, arrange and label.
import { EMPTY_DIMENSIONS, normalizeDimensions, oneTableDocument, type BadgeVariant, type DimensionValue, type ExportDocument } from "@/kit";
import type { EngineRefusal, SaleLinePricing, SaleTotals } from "@/wasm/core";
import type { CreditNoteLine, Dims, Invoice, Quote, RecurringInvoice, SaleLine, StatementActivity, TaxClassWord } from "./sales-types";

// The list ----------------------------------------------------------------------------

export const INVOICE_TABS = [
  { id: "all", label: "All" },
  { id: "drafts", label: "Drafts" },
  { id: "unpaid", label: "Unpaid" },
  { id: "overdue", label: "Overdue" },
  { id: "paid", label: "Paid" },
  { id: "void", label: "Void" },
  { id: "credits", label: "Credit notes" },
  { id: "quotes", label: "Quotes" },
  { id: "repeating", label: "Repeating" },
] as const;

export type InvoiceTab = (typeof INVOICE_TABS)[number]["id"];

/** The route's tab, or "all" for none and for a word the list does not know. */
export function invoiceTab(raw: unknown): InvoiceTab {
  return INVOICE_TABS.some((tab) => tab.id === raw) ? (raw as InvoiceTab) : "all";
}

export const INVOICE_STATUS_TABS: ReadonlySet<InvoiceTab> = new Set(["all", "drafts", "unpaid", "overdue", "paid", "void"]);

export function inTab(invoice: Pick<Invoice, "status" | "overdue">, tab: InvoiceTab): boolean {
  switch (tab) {
    case "all":
      return true;
    case "drafts":
      return invoice.status === "draft";
    case "unpaid":
      return invoice.status === "issued" || invoice.status === "partially_paid";
    case "overdue":
      return invoice.overdue;
    case "paid":
      return invoice.status === "paid";
    case "void":
      return invoice.status === "void";
    default:
      return false;
  }
}

/** The status as the list and the invoice say it: overdue outranks unpaid and part paid. */
export function statusBadge(invoice: Pick<Invoice, "status" | "overdue">): { label: string; variant: BadgeVariant } {
  if (invoice.overdue) return { label: "Overdue", variant: "destructive" };
  switch (invoice.status) {
    case "draft":
      return { label: "Draft", variant: "secondary" };
    case "issued":
      return { label: "Unpaid", variant: "warning" };
    case "partially_paid":
      return { label: "Part paid", variant: "warning" };
    case "paid":
      return { label: "Paid", variant: "success" };
    case "void":
      return { label: "Void", variant: "outline" };
  }
}

/** What customers still owe on the invoices given, as the engine worked out each. */
export function outstandingTotal(invoices: readonly Pick<Invoice, "outstanding">[]): number {
  return invoices.reduce((sum, invoice) => sum + invoice.outstanding, 0);
}

const QUOTE_WORDS: Record<Quote["status"], { label: string; variant: BadgeVariant }> = {
  draft: { label: "Draft", variant: "secondary" },
  sent: { label: "Sent", variant: "info" },
  accepted: { label: "Accepted", variant: "success" },
  declined: { label: "Declined", variant: "outline" },
  expired: { label: "Expired", variant: "warning" },
};

export function quoteBadge(status: Quote["status"]): { label: string; variant: BadgeVariant } {
  return QUOTE_WORDS[status];
}

const FREQUENCY_WORDS: Record<RecurringInvoice["frequency"], string> = { weekly: "Weekly", monthly: "Monthly", quarterly: "Every 3 months", yearly: "Yearly" };

export function frequencyWord(frequency: RecurringInvoice["frequency"]): string {
  return FREQUENCY_WORDS[frequency];
}

const STATE_WORDS: Record<RecurringInvoice["state"], { label: string; variant: BadgeVariant }> = {
  active: { label: "Active", variant: "success" },
  paused: { label: "Paused", variant: "warning" },
  ended: { label: "Ended", variant: "outline" },
};

export function recurringBadge(state: RecurringInvoice["state"]): { label: string; variant: BadgeVariant } {
  return STATE_WORDS[state];
}

// The document form -------------------------------------------------------------------

export interface VatChoice {
  value: TaxClassWord;
  label: string;
  rateBps: number;
}

/** The line classes a form offers: the book's rated classes when it charges VAT, else none. */
export function vatChoices(rated: readonly VatChoice[]): VatChoice[] {
  if (rated.length === 0) return [{ value: "non_vat", label: "No VAT", rateBps: 0 }];
  return [...rated, { value: "non_vat", label: "No VAT", rateBps: 0 }];
}

export interface LineValues {
  description: string;
  /** As typed; read as a number only when sent. */
  quantity: string;
  unitPrice: number | null;
  discount: number | null;
  taxClass: TaxClassWord;
  taxRateBps: number;
  priceIncludesVat: boolean;
  dims: DimensionValue;
  /** The stored line's other fields (stock item, batch, unit), kept as they were. */
  kept: Partial<SaleLine>;
}

export interface DocumentValues {
  contactId: string;
  customerName: string;
  issueDate: string;
  /** The due date of an invoice, the expiry date of a quote. */
  dueDate: string;
  lines: LineValues[];
  notes: string;
  dims: DimensionValue;
}

export function blankLine(choices: readonly VatChoice[]): LineValues {
  const first = choices[0] ?? { value: "non_vat" as const, rateBps: 0 };
  return {
    description: "",
    quantity: "1",
    unitPrice: null,
    discount: null,
    taxClass: first.value,
    taxRateBps: first.rateBps,
    priceIncludesVat: false,
    dims: { ...EMPTY_DIMENSIONS },
    kept: {},
  };
}

function dimensionValue(dims: Dims | undefined | null): DimensionValue {
  return { branch: dims?.branch ?? null, department: dims?.department ?? null, project: dims?.project ?? null };
}

// A stored line without a class reads as the engine reads it: VAT when it has a rate.
function storedClass(line: SaleLine): TaxClassWord {
  return line.taxClass ?? (line.taxRateBps > 0 ? "standard" : "non_vat");
}

export function lineValues(line: SaleLine): LineValues {
  const { dims, description, quantity, unitPrice, taxRateBps, taxClass: _class, priceIncludesVat, discount, ...kept } = line;
  return {
    description,
    quantity: String(quantity),
    unitPrice,
    discount: discount ?? null,
    taxClass: storedClass(line),
    taxRateBps,
    priceIncludesVat: priceIncludesVat === true,
    dims: dimensionValue(dims),
    kept,
  };
}

export function documentValues(source: {
  contactId: string | null;
  customerName: string;
  issueDate: string;
  dueDate: string;
  lines: readonly SaleLine[];
  notes: string | null;
  dims: Dims | null;
}): DocumentValues {
  return {
    contactId: source.contactId ?? "",
    customerName: source.customerName,
    issueDate: source.issueDate,
    dueDate: source.dueDate,
    lines: source.lines.map(lineValues),
    notes: source.notes ?? "",
    dims: dimensionValue(source.dims),
  };
}

const PLAIN_NUMBER = /^-?(\d+\.?\d*|\.\d+)$/;

/** The typed quantity as a number, or null when it is not written as one. */
export function parseQuantity(text: string): number | null {
  const trimmed = text.trim().replace(/,/g, "");
  return PLAIN_NUMBER.test(trimmed) ? Number(trimmed) : null;
}

export const QUANTITY_NOT_A_NUMBER = "Enter the quantity as a number, like 2 or 1.5";
export const PRICE_MISSING = "Enter the price";
export const CUSTOMER_MISSING = "Choose a customer.";

export interface FormProblem {
  /** The form field it belongs beside; null for the form as a whole, "lines" for the lines. */
  field: string | null;
  message: string;
}

/** The line as the engine takes it, or what keeps it from being sent. */
/** Every field of the line that does not read, in the order they are drawn. */
export function lineProblems(line: LineValues, index: number): FormProblem[] {
  const problems: FormProblem[] = [];
  if (parseQuantity(line.quantity) === null) problems.push({ field: `lines[${index}].quantity`, message: QUANTITY_NOT_A_NUMBER });
  if (line.unitPrice === null) problems.push({ field: `lines[${index}].unitPrice`, message: PRICE_MISSING });
  return problems;
}

export function lineInput(line: LineValues, index: number): { line: SaleLine } | { problem: FormProblem } {
  const quantity = parseQuantity(line.quantity);
  const unitPrice = line.unitPrice;
  if (quantity === null || unitPrice === null) return { problem: lineProblems(line, index)[0]! };
  const dims = normalizeDimensions(line.dims);
  return {
    line: {
      ...line.kept,
      ...(dims ? { dims } : {}),
      description: line.description,
      quantity,
      unitPrice,
      taxRateBps: line.taxRateBps,
      taxClass: line.taxClass,
      priceIncludesVat: line.priceIncludesVat,
      ...(line.discount !== null ? { discount: line.discount } : {}),
    },
  };
}

/** What the form shows as it is typed: each line's amount or the engine's refusal of it, and the document's totals. */
export interface LiveTotals {
  lines: { amount: number | null; problem: EngineRefusal | null }[];
  /** Null until every line reads and the engine prices them all. */
  totals: { subtotal: number; tax: number; total: number } | null;
  /** The engine's refusal of the sums themselves (a line's own stands beside it). */
  problem: EngineRefusal | null;
}

/** The engine's pricing of a document's lines (the core module's saleTotals). */
export type SalePricer = (lines: SaleLinePricing[]) => SaleTotals;

/**
 * The form's lines priced by the engine as typed. A line amount is the amount before
 * VAT is added, or with it when the price includes VAT: what the person typed the
 * price as. Lines that do not read yet are left out of the totals, which wait for them.
 */
export function liveTotals(lines: readonly LineValues[], price: SalePricer): LiveTotals {
  const read = lines.map((line, index) => lineInput(line, index));
  const sent = read.flatMap((one) => ("line" in one ? [pricing(one.line)] : []));
  let priced: SaleTotals;
  try {
    priced = price(sent);
  } catch {
    return { lines: lines.map(() => ({ amount: null, problem: null })), totals: null, problem: null };
  }
  let next = 0;
  const shown = read.map((one) => {
    if (!("line" in one)) return { amount: null, problem: null };
    const answer = priced.lines[next++];
    if (!answer) return { amount: null, problem: null };
    if (answer.error) return { amount: null, problem: answer.error };
    return { amount: one.line.priceIncludesVat ? answer.net + answer.vat : answer.net, problem: null };
  });
  const { subtotal, tax, total } = priced;
  const complete = sent.length === lines.length && subtotal !== null && tax !== null && total !== null;
  const lineRefused = shown.some((line) => line.problem !== null);
  return {
    lines: shown,
    totals: complete ? { subtotal, tax, total } : null,
    problem: lineRefused ? null : priced.error,
  };
}

function pricing(line: SaleLine): SaleLinePricing {
  return {
    quantity: line.quantity,
    unitPrice: line.unitPrice,
    ...(line.discount !== undefined ? { discount: line.discount } : {}),
    taxRateBps: line.taxRateBps,
    ...(line.taxClass !== undefined ? { taxClass: line.taxClass } : {}),
    priceIncludesVat: line.priceIncludesVat === true,
  };
}

/** Stored lines' amounts as the form shows them (liveTotals), for the invoice's page and its PDF. */
export function storedLineAmounts(lines: readonly SaleLine[], price: SalePricer): (number | null)[] {
  return liveTotals(lines.map(lineValues), price).lines.map((line) => line.amount);
}

export interface DocumentInput {
  contactId?: string;
  customerName?: string;
  issueDate: string;
  lines: SaleLine[];
  notes?: string;
  dims?: Dims;
}

/** The parts every sales document sends, or every line field the form must show instead. */
export function documentInput(values: DocumentValues, options: { customerRequired?: boolean } = {}): { input: DocumentInput } | { problems: FormProblem[] } {
  const lines: SaleLine[] = [];
  const problems: FormProblem[] = [];
  if (options.customerRequired && !values.contactId && !values.customerName.trim()) problems.push({ field: "contactId", message: CUSTOMER_MISSING });
  values.lines.forEach((line, index) => {
    const read = lineInput(line, index);
    if ("problem" in read) problems.push(...lineProblems(line, index));
    else lines.push(read.line);
  });
  if (problems.length > 0) return { problems };
  const dims = normalizeDimensions(values.dims);
  const notes = values.notes.trim();
  const name = values.customerName.trim();
  return {
    input: {
      ...(values.contactId ? { contactId: values.contactId } : name ? { customerName: name } : {}),
      issueDate: values.issueDate,
      lines,
      ...(notes ? { notes } : {}),
      ...(dims ? { dims } : {}),
    },
  };
}

// Where a refusal is shown. The engine names no field, so its sentences are placed by
// what they speak of; anything else stands above the form's buttons.
const FIELD_OF_SENTENCE: readonly [RegExp, string | null][] = [
  [/^Enter the customer's name|^Contact not found|^Choose the customer/, "contactId"],
  [/^The due date cannot be before the issue date/, "dueDate"],
  [/before your books start on/, "issueDate"],
  [/^The quote cannot expire before its date/, "dueDate"],
  [/^Give the repeating invoice a name/, "name"],
  [/^The end date cannot be before the first invoice/, "endDate"],
  [/^Enter how many invoices/, "maxCount"],
  [/^Payment terms must be 0 to 365 days/, "dueDays"],
  [/^Choose the salesperson/, null],
  [
    /^(Describe each invoice line|Each line needs a quantity|Prices must be whole minor units|Tax rate must be between|Enter a VAT rate above|Zero-rated, exempt and non-VAT|A discount cannot be more than the line amount|Use a decimal string|An invoice needs at least one line|A quote needs at least one line|A repeating invoice needs at least one line|The invoice total must be more than zero)/,
    "lines",
  ],
];

export function problemPlace(message: string, code: string | undefined): string | null {
  if (code === "PERIOD_LOCKED") return "issueDate";
  for (const [pattern, field] of FIELD_OF_SENTENCE) if (pattern.test(message)) return field;
  return null;
}

/** The invoice's due date from the customer's payment terms. */
export function dueDateFor(issueDate: string, termsDays: number, addDays: (date: string, days: number) => string): string {
  return addDays(issueDate, termsDays);
}

export const DEFAULT_TERMS_DAYS = 14;

/** The lines of a credit note: each invoice line with the quantity typed against it. */
export function creditLines(invoice: Pick<Invoice, "lines">, quantities: readonly string[]): CreditNoteLine[] | string {
  const lines: CreditNoteLine[] = [];
  for (const [index, line] of invoice.lines.entries()) {
    const typed = quantities[index] ?? "";
    if (typed.trim() === "") continue;
    const quantity = parseQuantity(typed);
    if (quantity === null) return `Line ${index + 1}: enter the quantity as a number, like 2 or 1.5`;
    if (quantity === 0) continue;
    lines.push({
      ...(line.dims ? { dims: line.dims } : {}),
      invoiceLine: index,
      ...(line.itemId ? { itemId: line.itemId } : {}),
      description: line.description,
      quantity,
      unitPrice: line.unitPrice,
      taxRateBps: line.taxRateBps,
    });
  }
  return lines;
}

// Customer statements -----------------------------------------------------------------

export interface StatementRow {
  date: string;
  kind: "invoice" | "payment" | "credit" | "credit_used" | "refund";
  description: string;
  /** What the row added to the balance (an invoice, credit used, a refund). */
  charge: number;
  /** What it took off (a payment, a credit note). */
  paid: number;
  balance: number;
}

export interface Statement {
  opening: number;
  rows: StatementRow[];
  closing: number;
  charged: number;
  paid: number;
  /** Open invoices by how late they are at the statement's end. */
  ageing: { current: number; days30: number; days60: number; days90: number; older: number };
}

const KIND_ORDER: Record<StatementRow["kind"], number> = { invoice: 0, credit_used: 1, refund: 2, credit: 3, payment: 4 };

/**
 * The statement over `from`–`to` of one customer's activity: what came before `from`
 * is the opening balance, each row moves the balance, and the balance at `to` closes
 * it. A missing `from` opens at zero; a missing `to` runs to the last row.
 */
export function buildStatement(
  activity: StatementActivity,
  range: { from?: string; to?: string },
  daysBetween: (from: string, to: string) => number,
): Statement {
  const all: Omit<StatementRow, "balance">[] = [
    ...activity.invoices.map((row) => ({ date: row.issueDate, kind: "invoice" as const, description: `Invoice ${row.number}`, charge: row.total, paid: 0 })),
    ...activity.payments.map((row) => ({
      date: row.date,
      kind: "payment" as const,
      description: `Payment on ${row.invoiceNumber}${row.reference ? ` (${row.reference})` : ""}`,
      charge: 0,
      paid: row.amount,
    })),
    ...activity.credits.map((row) => ({
      date: row.date,
      kind: "credit" as const,
      description: `Credit note${row.number ? ` ${row.number}` : ""} on ${row.invoiceNumber}`,
      charge: 0,
      paid: row.amount,
    })),
    ...activity.adjustments.map((row) => ({
      date: row.date,
      kind: row.kind,
      description: row.kind === "refund" ? "Credit refunded" : "Credit used",
      charge: row.amount,
      paid: 0,
    })),
  ];
  all.sort((a, b) => (a.date < b.date ? -1 : a.date > b.date ? 1 : KIND_ORDER[a.kind] - KIND_ORDER[b.kind]));
  const before = (date: string) => range.from !== undefined && date < range.from;
  const within = (date: string) => !before(date) && (range.to === undefined || date <= range.to);
  const opening = all.filter((row) => before(row.date)).reduce((sum, row) => sum + row.charge - row.paid, 0);
  let balance = opening;
  let charged = 0;
  let paid = 0;
  const rows: StatementRow[] = [];
  for (const row of all) {
    if (!within(row.date)) continue;
    balance += row.charge - row.paid;
    charged += row.charge;
    paid += row.paid;
    rows.push({ ...row, balance });
  }
  return { opening, rows, closing: balance, charged, paid, ageing: ageing(activity, range.to, daysBetween) };
}

// Open amounts are taken oldest first by what the customer paid and was credited.
function ageing(activity: StatementActivity, asAt: string | undefined, daysBetween: (from: string, to: string) => number): Statement["ageing"] {
  const buckets = { current: 0, days30: 0, days60: 0, days90: 0, older: 0 };
  const upTo = (date: string) => asAt === undefined || date <= asAt;
  let settled =
    activity.payments.filter((row) => upTo(row.date)).reduce((sum, row) => sum + row.amount, 0) +
    activity.credits.filter((row) => upTo(row.date)).reduce((sum, row) => sum + row.amount, 0) -
    activity.adjustments.filter((row) => upTo(row.date)).reduce((sum, row) => sum + row.amount, 0);
  const invoices = activity.invoices.filter((row) => upTo(row.issueDate)).sort((a, b) => (a.dueDate < b.dueDate ? -1 : a.dueDate > b.dueDate ? 1 : 0));
  const end = asAt ?? invoices.at(-1)?.issueDate;
  for (const invoice of invoices) {
    const taken = Math.min(Math.max(settled, 0), invoice.total);
    settled -= taken;
    const open = invoice.total - taken;
    if (open <= 0 || end === undefined) continue;
    const late = daysBetween(invoice.dueDate, end);
    if (late <= 0) buckets.current += open;
    else if (late <= 30) buckets.days30 += open;
    else if (late <= 60) buckets.days60 += open;
    else if (late <= 90) buckets.days90 += open;
    else buckets.older += open;
  }
  return buckets;
}

/** The statement as an export document: one table of activity, with its balances. */
export function statementDocument(statement: Statement, customer: string, range: { from: string; to: string }): ExportDocument {
  return {
    kind: "report.customerStatement",
    title: `Statement for ${customer}`,
    from: range.from,
    to: range.to,
    tables: [
      {
        title: "Statement",
        columns: [
          { label: "Date", kind: "date" },
          { label: "Details", kind: "text", weight: 3 },
          { label: "Charged", kind: "money" },
          { label: "Paid or credited", kind: "money" },
          { label: "Balance", kind: "money" },
        ],
        rows: [
          { cells: [range.from, "Opening balance", null, null, statement.opening], style: "note" },
          ...statement.rows.map((row) => ({ cells: [row.date, row.description, row.charge || null, row.paid || null, row.balance] })),
          { cells: [range.to, "Closing balance", statement.charged, statement.paid, statement.closing], style: "total" as const },
        ],
      },
    ],
  };
}

/** The invoices of a period as the list every export format writes. */
export function invoicesDocument(invoices: readonly Invoice[], range: { from: string; to: string }): ExportDocument {
  return oneTableDocument(
    { kind: "list.invoices", title: "Invoices", from: range.from, to: range.to },
    [
      { label: "Number", kind: "text" },
      { label: "Customer", kind: "text", weight: 2 },
      { label: "Date", kind: "date" },
      { label: "Due", kind: "date" },
      { label: "Status", kind: "text" },
      { label: "Total", kind: "money" },
      { label: "To pay", kind: "money" },
    ],
    invoices.map((invoice) => ({
      cells: [invoice.number, invoice.customerName, invoice.issueDate, invoice.dueDate, statusBadge(invoice).label, invoice.total, invoice.outstanding],
    })),
  );
}
