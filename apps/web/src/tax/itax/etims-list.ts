// The eTIMS purchases list: the month's purchases whose evidence checks out, and why
// the others are left out.
//
// A purchase is an entry of the month with positive lines on expense accounts, or one
// whose VAT analysis holds a purchase, as stock bought on a bill does, with its positive
// lines on the other accounts it bought (not its VAT): their sum is the amount, the
// first one's account is its account. Reversals and what they reverse are left out, and
// so are entries made by invoices, or by stock without a purchase (a count, a sale's
// cost). Its supplier, PIN, eTIMS invoice number and date come from its evidence (the
// entry's date when the evidence has none), its supplier and PIN otherwise from the
// supplier on the entry, as Section F takes them; the memo, else the account's name,
// is the description.
import type { EtimsPurchaseListRow } from "@/wasm/ke-pack";
import { byEntry, byId, kraPin, lineContact, text, type BookAccount, type BookContact, type EntryVat, type LedgerEntry, type PurchaseEvidence } from "./book-data";
import type { EvidenceCheckFunction } from "./vat-files";

export interface EtimsBook {
  entries: readonly LedgerEntry[];
  accounts: readonly BookAccount[];
  evidence: readonly PurchaseEvidence[];
  vat: readonly EntryVat[];
  contacts: readonly BookContact[];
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

// What a purchase with VAT of its own buys besides costs: anything but the VAT it claims.
const boughtWithVat = (account: BookAccount | undefined) => !!account && (account.type === "expense" || (account.type === "asset" && !/\.vat\./.test(account.taxTag ?? "")));

function monthPurchases(book: EtimsBook, accounts: Map<string, BookAccount>): Purchase[] {
  const { entries } = book;
  const reversed = new Set(entries.flatMap((entry) => (entry.reversesId ? [entry.reversesId] : [])));
  const withPurchaseVat = new Set(book.vat.filter((row) => row.kind === "purchase").map((row) => row.entryId));
  const purchases: Purchase[] = [];
  for (const entry of entries) {
    const vatPurchase = withPurchaseVat.has(entry.id);
    if (entry.reversesId || reversed.has(entry.id) || entry.source === "invoice" || (!vatPurchase && NOT_PURCHASES.has(entry.source ?? ""))) continue;
    const bought = vatPurchase ? boughtWithVat : (account: BookAccount | undefined) => account?.type === "expense";
    const lines = entry.lines.filter((line) => line.amount > 0 && bought(accounts.get(line.accountId)));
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
  const contacts = byId(book.contacts);
  for (const { entry, account, amount } of monthPurchases(book, accounts)) {
    const proof = evidence.get(entry.id);
    const contactId = lineContact(entry);
    const contact = contactId ? contacts.get(contactId) : undefined;
    const informal = proof?.informalSeller === true;
    const supplierPin = text(proof?.supplierTaxId) || text(contact?.taxId);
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
          supplierName: text(proof?.supplierName) || text(contact?.name),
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
