// The eTIMS purchases list: the month's purchases whose evidence checks out, and why
// the others are left out.
//
// A purchase is an entry of the month with positive lines on expense accounts (their
// sum is the amount, the first one's account is its account), leaving out reversals
// and what they reverse, and entries made by stock or invoices. Its supplier, PIN,
// eTIMS invoice number and date come from its evidence (the entry's date when the
// evidence has none); the memo, else the account's name, is the description.
import type { EtimsPurchaseListRow } from "@/wasm/ke-pack";
import { byEntry, byId, kraPin, text, type BookAccount, type LedgerEntry, type PurchaseEvidence } from "./book-data";
import type { EvidenceCheckFunction } from "./vat-files";

export interface EtimsBook {
  entries: readonly LedgerEntry[];
  accounts: readonly BookAccount[];
  evidence: readonly PurchaseEvidence[];
}

export interface LeftOut {
  noInvoice: number;
  badPin: number;
  informal: number;
  exempt: number;
}

export interface EtimsList {
  rows: EtimsPurchaseListRow[];
  leftOut: LeftOut;
}

const NOT_PURCHASES: ReadonlySet<string> = new Set(["stock", "invoice"]);

interface Purchase {
  entry: LedgerEntry;
  account: BookAccount;
  amount: number;
}

function monthPurchases(entries: readonly LedgerEntry[], accounts: Map<string, BookAccount>): Purchase[] {
  const reversed = new Set(entries.flatMap((entry) => (entry.reversesId ? [entry.reversesId] : [])));
  const purchases: Purchase[] = [];
  for (const entry of entries) {
    if (entry.reversesId || reversed.has(entry.id) || NOT_PURCHASES.has(entry.source ?? "")) continue;
    const lines = entry.lines.filter((line) => line.amount > 0 && accounts.get(line.accountId)?.type === "expense");
    if (lines.length === 0) continue;
    const amount = lines.reduce((sum, line) => sum + line.amount, 0);
    purchases.push({ entry, account: accounts.get(lines[0]!.accountId)!, amount });
  }
  return purchases;
}

export function etimsList(book: EtimsBook, check: EvidenceCheckFunction): EtimsList {
  const accounts = byId(book.accounts);
  const evidence = byEntry(book.evidence);
  const list: EtimsList = { rows: [], leftOut: { noInvoice: 0, badPin: 0, informal: 0, exempt: 0 } };
  const included: { date: string; row: EtimsPurchaseListRow }[] = [];
  for (const { entry, account, amount } of monthPurchases(book.entries, accounts)) {
    const proof = evidence.get(entry.id);
    const informal = proof?.informalSeller === true;
    const supplierPin = text(proof?.supplierTaxId);
    const invoiceNumber = text(proof?.invoiceRef);
    const verdict = check({ accountCode: account.code, supplierPin, invoiceRef: invoiceNumber, informal }, null);
    if (verdict === "exempt") list.leftOut.exempt += 1;
    else if (informal) list.leftOut.informal += 1;
    else if (verdict === "missing-pin" || verdict === "invalid-pin") list.leftOut.badPin += 1;
    else if (verdict !== "ok") list.leftOut.noInvoice += 1;
    else {
      included.push({
        date: entry.date,
        row: {
          supplierPin: kraPin(supplierPin),
          supplierName: text(proof?.supplierName),
          invoiceDate: text(proof?.invoiceDate) || entry.date,
          invoiceNumber,
          description: text(entry.memo) || account.name,
          amount,
        },
      });
    }
  }
  // Oldest first; the books' own order keeps entries of one day as they were posted.
  list.rows = included.sort((a, b) => (a.date < b.date ? -1 : a.date > b.date ? 1 : 0)).map((item) => item.row);
  return list;
}
