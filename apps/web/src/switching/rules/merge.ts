// Merges what several export files of one product hold into one book: each file
// once, accounts by their key, contacts by tax number or name, documents and
// journals without repeats, and the balances of the latest trial balance.
import { accountFinder, byCodeThenName, compareText, normalName } from "./names";
import type {
  FileEntry,
  SwitchAccount,
  SwitchAllocation,
  SwitchBalance,
  SwitchContact,
  SwitchDocument,
  SwitchSystem,
  SwitchTransaction,
} from "./switch-file";

export interface SwitchBook {
  system: SwitchSystem;
  company?: string;
  asAt?: string;
  opening: boolean;
  accounts: SwitchAccount[];
  balances: SwitchBalance[];
  printedTotals?: [number, number];
  contacts: SwitchContact[];
  documents: SwitchDocument[];
  allocations: SwitchAllocation[];
  transactions: SwitchTransaction[];
  /** Names of the files the readers did not know. */
  unknown: string[];
}

/** The entries once per hash, in order of file name. */
export function distinctEntries(entries: readonly FileEntry[]): FileEntry[] {
  const seen = new Map<string, FileEntry>();
  for (const entry of entries) if (!seen.has(entry.hash)) seen.set(entry.hash, entry);
  return [...seen.values()].sort((a, b) => compareText(a.name, b.name));
}

function mergeAccount(kept: SwitchAccount | undefined, next: SwitchAccount): SwitchAccount {
  if (!kept) return next;
  const brings = (next.kind && !kept.kind) || (next.typeLabel && !kept.typeLabel);
  if (!brings) return kept;
  return {
    ...next,
    code: next.code ?? kept.code,
    kind: next.kind ?? kept.kind,
    role: next.role ?? kept.role,
    typeLabel: next.typeLabel ?? kept.typeLabel,
    parent: next.parent ?? kept.parent,
    name: next.name.length >= kept.name.length ? next.name : kept.name,
  };
}

class ContactMerger {
  private readonly byTax = new Map<string, SwitchContact>();
  private readonly byName = new Map<string, SwitchContact>();
  readonly all: SwitchContact[] = [];

  add(contact: SwitchContact): void {
    const taxKey = contact.taxId ? `${contact.side}|${contact.taxId.trim().toUpperCase()}` : undefined;
    const nameKey = `${contact.side}|${normalName(contact.name)}`;
    const kept = (taxKey && this.byTax.get(taxKey)) || this.byName.get(nameKey);
    if (kept) {
      kept.taxId ??= contact.taxId;
      kept.email ??= contact.email;
      kept.phone ??= contact.phone;
      // A contact first met by name is found again by the tax number it now has.
      if (kept.taxId) this.byTax.set(`${kept.side}|${kept.taxId.trim().toUpperCase()}`, kept);
      return;
    }
    const copy = { ...contact };
    this.all.push(copy);
    if (taxKey) this.byTax.set(taxKey, copy);
    if (!this.byName.has(nameKey)) this.byName.set(nameKey, copy);
  }
}

function documentKey(document: SwitchDocument): string {
  return `${document.side}|${normalName(document.number)}|${normalName(document.contact)}`;
}

function transactionKey(transaction: SwitchTransaction): string {
  const lines = transaction.lines.map((line) => `${line.account}\u0000${line.amount}`).sort();
  return JSON.stringify([transaction.date, transaction.number ?? "", lines]);
}

export function mergeSwitchFiles(system: SwitchSystem, entries: readonly FileEntry[]): SwitchBook {
  const book: SwitchBook = {
    system,
    opening: false,
    accounts: [],
    balances: [],
    contacts: [],
    documents: [],
    allocations: [],
    transactions: [],
    unknown: [],
  };
  const accounts = new Map<string, SwitchAccount>();
  const contacts = new ContactMerger();
  const documents = new Map<string, SwitchDocument>();
  const transactions = new Map<string, SwitchTransaction>();
  const withBalances: FileEntry[] = [];

  for (const entry of distinctEntries(entries)) {
    const file = entry.file;
    if (file.kinds.length === 0) {
      book.unknown.push(entry.name);
      continue;
    }
    book.company ??= file.company || undefined;
    for (const account of file.accounts) accounts.set(account.key, mergeAccount(accounts.get(account.key), account));
    for (const contact of file.contacts) contacts.add(contact);
    for (const document of file.documents) {
      const key = documentKey(document);
      documents.delete(key);
      documents.set(key, document);
    }
    if (file.documents.length > 0 && file.asAt) book.asAt ??= file.asAt;
    book.allocations.push(...file.allocations);
    for (const transaction of file.transactions) {
      const key = transactionKey(transaction);
      if (!transactions.has(key)) transactions.set(key, transaction);
    }
    if (file.balances.length > 0) withBalances.push(entry);
  }

  // Trial balances before opening balances, then by date: the last one stands.
  const ordered = withBalances
    .map((entry, index) => ({ entry, index }))
    .sort(
      (a, b) =>
        Number(a.entry.file.opening) - Number(b.entry.file.opening) ||
        (a.entry.file.asAt ?? "").localeCompare(b.entry.file.asAt ?? "") ||
        a.index - b.index,
    );
  const last = ordered.at(-1)?.entry.file;
  if (last) {
    book.opening = last.opening;
    book.balances = last.balances;
    book.printedTotals = last.printedTotals;
    book.asAt = last.asAt ?? book.asAt;
    const finder = accountFinder([...accounts.values()]);
    for (const balance of last.balances) {
      if (finder.findLine(balance) || accounts.has(balance.key)) continue;
      accounts.set(balance.key, { key: balance.key, code: balance.code, name: balance.name });
    }
  }

  book.accounts = [...accounts.values()].sort(byCodeThenName);
  book.contacts = contacts.all.sort((a, b) => a.side.localeCompare(b.side) || compareText(a.name, b.name));
  book.documents = [...documents.values()].sort(byDateThenNumber);
  book.transactions = [...transactions.values()].sort((a, b) => a.date.localeCompare(b.date));
  return book;
}

export function byDateThenNumber(a: SwitchDocument, b: SwitchDocument): number {
  return a.date.localeCompare(b.date) || compareText(a.number, b.number);
}
