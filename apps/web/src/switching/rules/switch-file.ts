// What the readers of other products' export files give for one file. The
// readers live in the importers module; these shapes are what the rules below
// merge and turn into one switch import.
import type { Currency } from "@/packs/currencies";

export type { Currency };
export type SwitchSystem = "quickbooks" | "quickbooksDesktop" | "sage" | "tally" | "zoho" | "sheet";
export type SwitchKind =
  | "accounts"
  | "trialBalance"
  | "openingBalances"
  | "customers"
  | "suppliers"
  | "openInvoices"
  | "openBills"
  | "transactions";
export type SwitchAccountKind = "asset" | "liability" | "equity" | "income" | "expense";
export type SwitchAccountRole =
  | "bank"
  | "cash"
  | "receivables"
  | "payables"
  | "tax"
  | "inventory"
  | "fixedAsset"
  | "creditCard"
  | "retainedEarnings"
  | "costOfSales";
export interface SwitchAccount {
  key: string;
  code?: string;
  /** A sub-account's full name keeps its parents, separated by colons. */
  name: string;
  kind?: SwitchAccountKind;
  role?: SwitchAccountRole;
  typeLabel?: string;
  parent?: string;
}
/** Minor units, debit positive and credit negative. */
export interface SwitchBalance {
  key: string;
  code?: string;
  name: string;
  amount: number;
}
export interface SwitchContact {
  side: "customer" | "supplier";
  name: string;
  taxId?: string;
  email?: string;
  phone?: string;
}
export type DocumentSide = "invoice" | "bill" | "customerCredit" | "supplierCredit";
export interface SwitchDocument {
  side: DocumentSide;
  number: string;
  contact: string;
  date: string;
  dueDate?: string;
  total: number;
  outstanding: number;
}
export interface SwitchAllocation {
  party: string;
  reference: string;
  amount: number;
  date?: string;
  billDate?: string;
  dueDays?: number;
}
export interface SwitchTransactionLine {
  account: string;
  amount: number;
}
export interface SwitchTransaction {
  date: string;
  number?: string;
  memo?: string;
  lines: SwitchTransactionLine[];
}
export interface SwitchIssue {
  row: number;
  message: string;
  raw?: string;
}
export interface SwitchFile {
  system: SwitchSystem;
  /** Empty when the file is not one the readers know. */
  kinds: SwitchKind[];
  title?: string;
  company?: string;
  asAt?: string;
  opening: boolean;
  accounts: SwitchAccount[];
  balances: SwitchBalance[];
  /** The debit and credit totals printed on the trial balance. */
  printedTotals?: [number, number];
  contacts: SwitchContact[];
  documents: SwitchDocument[];
  allocations: SwitchAllocation[];
  transactions: SwitchTransaction[];
  issues: SwitchIssue[];
}
export type SwitchFileInput = { name: string; text: string } | { name: string; sheets: { name: string; rows: string[][] }[] };

/** One chosen file: the SHA-256 of its bytes, its name and what the reader found. */
export interface FileEntry {
  hash: string;
  name: string;
  file: SwitchFile;
}
