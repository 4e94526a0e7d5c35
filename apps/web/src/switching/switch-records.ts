// The engine's switch records as this screen reads them.
export interface SwitchCounts {
  added: number;
  already: number;
  matched: number;
  changed: number;
}
export interface SwitchImportResult {
  runId: string | null;
  contacts: SwitchCounts;
  invoices: SwitchCounts;
  bills: SwitchCounts;
  journals: SwitchCounts;
  opening: string;
  openingEntryId: string | null;
  replacedOpening: number;
}
export interface SwitchRunSummary {
  id: string;
  system: string;
  switchDate: string;
  balancesDate: string;
  createdAt: string;
  createdByName: string | null;
  summary: unknown;
}
export interface SwitchStatus {
  startDate: string;
  lockDate: string | null;
  opening: { entryId: string; date: string; memo: string; broughtAcross: boolean }[];
  runs: SwitchRunSummary[];
}
export type SwitchReconState = "matches" | "tavoroEntries" | "sourceImbalance" | "unexplained";
export interface SwitchReconLine {
  accountId: string;
  code: string;
  name: string;
  sources: { key: string; code: string | null; name: string; amount: number }[];
  sourceAmount: number;
  tavoroAmount: number;
  difference: number;
  otherEntries: number;
  state: SwitchReconState;
  note: string;
}
export interface SwitchAgeing {
  sourceDocuments: number;
  sourceLedger: number;
  tavoroDocuments: number;
  tavoroLedger: number;
  difference: number;
  note: string;
}
export interface SwitchReconciliation {
  runId: string;
  system: string;
  systemName: string;
  company: string;
  sourceCompany: string | null;
  switchDate: string;
  balancesDate: string;
  broughtBy: string | null;
  broughtAt: string;
  lines: SwitchReconLine[];
  sourceDebits: number;
  sourceCredits: number;
  tavoroDebits: number;
  tavoroCredits: number;
  receivables: SwitchAgeing;
  payables: SwitchAgeing;
  matches: boolean;
  hash: string;
}
