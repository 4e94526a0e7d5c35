// The one switch import the engine gets, and the notes the check step shows
// about what is about to come across.
import type { BalanceBasis, BalanceLine, HistoryJournal } from "./balances";
import type { SwitchBook } from "./merge";
import type { SwitchDocument, SwitchSystem } from "./switch-file";

export interface SwitchImportInput {
  system: SwitchSystem;
  switchDate: string;
  balancesDate: string;
  replaceOpening: boolean;
  sourceCompany?: string;
  balances: { sourceKey: string; sourceCode?: string; sourceName: string; accountId: string; amount: number }[];
  contacts: { side: "customer" | "supplier"; name: string; taxId?: string; email?: string; phone?: string }[];
  invoices: SwitchDocumentInput[];
  bills: SwitchDocumentInput[];
  history: HistoryJournal[];
}
export interface SwitchDocumentInput {
  number: string;
  contact: string;
  date: string;
  dueDate?: string;
  total: number;
  outstanding: number;
  credit: boolean;
}

const CUSTOMER_SIDES = new Set(["invoice", "customerCredit"]);
const CREDIT_SIDES = new Set(["customerCredit", "supplierCredit"]);

/** A document that comes across: dated on or before the balances, with something open. */
export function comesAcross(document: SwitchDocument, balancesDate: string): boolean {
  return document.date <= balancesDate && document.outstanding > 0;
}

function documentInput(document: SwitchDocument): SwitchDocumentInput {
  return {
    number: document.number,
    contact: document.contact,
    date: document.date,
    ...(document.dueDate ? { dueDate: document.dueDate } : {}),
    total: Math.max(document.total, document.outstanding),
    outstanding: document.outstanding,
    credit: CREDIT_SIDES.has(document.side),
  };
}

function present<T extends object>(record: T): T {
  return Object.fromEntries(Object.entries(record).filter(([, value]) => value !== undefined && value !== "")) as T;
}

export function buildSwitchImportInput(args: {
  book: SwitchBook;
  firstDay: string;
  balancesDate: string;
  replaceOpening: boolean;
  lines: readonly BalanceLine[];
  accountOf: (key: string) => string | undefined;
  documents: readonly SwitchDocument[];
  history: HistoryJournal[];
}): SwitchImportInput {
  const { book, balancesDate } = args;
  const open = args.documents.filter((document) => comesAcross(document, balancesDate));
  const balances: SwitchImportInput["balances"] = [];
  for (const line of args.lines) {
    const accountId = args.accountOf(line.key);
    if (!accountId || line.amount === 0) continue;
    balances.push(present({ sourceKey: line.key, sourceCode: line.code, sourceName: line.name, accountId, amount: line.amount }));
  }
  return {
    system: book.system,
    switchDate: args.firstDay,
    balancesDate,
    replaceOpening: args.replaceOpening,
    ...(book.company ? { sourceCompany: book.company } : {}),
    balances,
    contacts: book.contacts.map((contact) => present({ ...contact })),
    invoices: open.filter((document) => CUSTOMER_SIDES.has(document.side)).map(documentInput),
    bills: open.filter((document) => !CUSTOMER_SIDES.has(document.side)).map(documentInput),
    history: args.history,
  };
}

export interface SwitchOpeningEntry {
  entryId: string;
  date: string;
  memo: string;
  broughtAcross: boolean;
}

/** Replace the opening entries when the user ticked it, or when every one of them came across before. */
export function shouldReplaceOpening(ticked: boolean, opening: readonly SwitchOpeningEntry[]): boolean {
  return ticked || (opening.length > 0 && opening.every((entry) => entry.broughtAcross));
}

export type CheckNote =
  | { kind: "agree" }
  | { kind: "differ"; amount: number }
  | { kind: "printedTotals" }
  | { kind: "invoicesDiffer"; documents: number; ledger: number }
  | { kind: "billsDiffer"; documents: number; ledger: number }
  | { kind: "afterBalances"; numbers: string[] }
  | { kind: "invoicesAsHistory" }
  | { kind: "broughtBefore"; date: string }
  | { kind: "handOpening"; date: string };

export interface CheckFigures {
  accounts: number;
  contacts: number;
  invoices: number;
  bills: number;
  months: number;
  notes: CheckNote[];
  /** True when an opening entry made by hand stands and must be replaced by a tick first. */
  needsReplaceTick: boolean;
}

export function checkFigures(args: {
  basis: BalanceBasis;
  book: SwitchBook;
  lines: readonly BalanceLine[];
  documents: readonly SwitchDocument[];
  balancesDate: string;
  months: number;
  opening: readonly SwitchOpeningEntry[];
}): CheckFigures {
  const { lines, documents, balancesDate } = args;
  const notes: CheckNote[] = [];
  const sum = lines.reduce((total, line) => total + line.amount, 0);
  notes.push(sum === 0 ? { kind: "agree" } : { kind: "differ", amount: Math.abs(sum) });
  const debits = lines.reduce((total, line) => total + Math.max(line.amount, 0), 0);
  if (args.basis === "report" && args.book.printedTotals && args.book.printedTotals[0] !== debits) notes.push({ kind: "printedTotals" });

  const open = documents.filter((document) => comesAcross(document, balancesDate));
  const openOf = (side: string) => open.filter((document) => document.side === side).reduce((total, document) => total + document.outstanding, 0);
  const ledgerOf = (role: string) => lines.filter((line) => line.role === role).reduce((total, line) => total + line.amount, 0);
  const invoices = openOf("invoice") - openOf("customerCredit");
  const receivables = ledgerOf("receivables");
  if (invoices > 0 && invoices !== receivables) notes.push({ kind: "invoicesDiffer", documents: invoices, ledger: receivables });
  const bills = openOf("bill") - openOf("supplierCredit");
  const payables = -ledgerOf("payables");
  if (bills > 0 && bills !== payables) notes.push({ kind: "billsDiffer", documents: bills, ledger: payables });
  const later = documents.filter((document) => document.date > balancesDate).map((document) => document.number);
  if (later.length > 0) notes.push({ kind: "afterBalances", numbers: later.slice(0, 10) });
  const invoiceCount = open.filter((document) => document.side === "invoice").length;
  if (invoiceCount > 0) notes.push({ kind: "invoicesAsHistory" });
  const byHand = args.opening.find((entry) => !entry.broughtAcross);
  if (byHand) notes.push({ kind: "handOpening", date: byHand.date });
  else if (args.opening.length > 0) notes.push({ kind: "broughtBefore", date: args.opening[0]!.date });
  return {
    accounts: lines.filter((line) => line.amount !== 0).length,
    contacts: args.book.contacts.length,
    invoices: invoiceCount,
    bills: open.filter((document) => document.side === "bill").length,
    months: args.months,
    notes,
    needsReplaceTick: byHand !== undefined,
  };
}
