// The register's records as the engine answers them.

export type DepreciationMethod = "straight_line" | "reducing_balance";
export type AssetStatus = "active" | "disposed" | "written_off" | "reversed";

export interface AssetClass {
  id: string | null;
  name: string;
  method: DepreciationMethod;
  lifeMonths: number;
  annualRateBps: number;
  residualBps: number;
  costAccount: string;
  accumulatedAccount: string;
  expenseAccount: string;
  gainLossAccount: string;
}

export interface AssetInput {
  tag: string | null;
  name: string;
  classId: string;
  branch: string | null;
  custodianEmployee: string | null;
  acquisitionDate: string;
  cost: number;
  residual: number | null;
  openingDepreciation: number;
  depreciatedTo: string | null;
  serial: string | null;
  notes: string | null;
  opening: boolean;
  fundingAccount: string | null;
  billLineReference: string | null;
}

export interface Asset {
  id: string;
  tag: string;
  input: AssetInput;
  policy: AssetClass;
  residual: number;
  postingDate: string;
}

export interface AssetRow {
  asset: Asset;
  branch: string | null;
  status: AssetStatus;
  cost: number;
  accumulatedDepreciation: number;
  carryingAmount: number;
}

export type HistoryKind = "addition" | "depreciation" | "disposal" | "write_off" | "transfer_out" | "transfer_in";

export interface HistoryItem {
  eventId: string;
  entryId: string;
  date: string;
  kind: HistoryKind | string;
  branch: string | null;
  cost: number;
  depreciation: number;
  note: string;
  reversed: boolean;
  reversalEntryId: string | null;
}

export interface DepreciationItem {
  assetId: string;
  classId: string;
  branch: string | null;
  calculated: number;
  amount: number;
  note: string | null;
}

export interface DepreciationPreview {
  period: string;
  date: string;
  items: DepreciationItem[];
  lines: { accountId: string; branch: string | null; amount: number }[];
  total: number;
}

export interface DepreciationRun {
  id: string;
  preview: DepreciationPreview;
  entryId: string | null;
  undone: boolean;
}

export interface AssetMovement {
  assetId: string;
  opening: number;
  additions: number;
  depreciation: number;
  disposals: number;
  transfers: number;
  closing: number;
}

export interface DepreciationOverride {
  assetId: string;
  amount: number;
  note: string;
}
