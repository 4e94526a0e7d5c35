// The records the local eTIMS agent answers through its host commands, as the
// interface reads them. Amounts are whole cents unless a name says shillings.

export type DocKind = "sale" | "credit_note";
export type Delivery = "queued" | "sent" | "rejected";

export interface EtimsDeviceStatus {
  configured: boolean;
  role: "master" | "till" | null;
  environment: string | null;
  tin: string | null;
  bhfId: string | null;
  serial: string | null;
  sdcId: string | null;
  mrcNo: string | null;
  taxpayerName: string | null;
  branchName: string | null;
  online: boolean;
  lease: { mine: boolean; holderName: string | null; blockLeft: number };
  outbox: { queued: number; failed: number; oldestQueuedAt: string | null };
  offline: { since: string | null; days: number; daysLimit: number; amountKes: number; amountLimitKes: number; warning: boolean; blocked: boolean };
  lastSyncAt: string | null;
  lastError: string | null;
  pendingSetup: { tin: string; bhfId: string; serial: string } | null;
  keysMissing: boolean;
}

export interface Setup {
  apiBase: string;
  environment: string;
  tin: string;
  bhfId: string;
  serial: string;
  deviceName: string;
  phone: string;
}

export interface ImportPaypoint {
  consent: boolean;
  apiBase: string;
  deviceName: string;
  phone: string;
}

export interface Join {
  apiBase: string;
  code: string;
  deviceName: string;
}

export interface PairCode {
  code: string;
  expiresAt: number;
}

export interface Till {
  installId: string;
  name: string;
  role: string;
  pairedAt: number;
  revoked: boolean;
  seenAt: number;
}

export interface KraNotice {
  title: string;
  body: string;
  date: string;
}

export interface Issue {
  ref: string;
  kind: DocKind;
  originalRef?: string;
  input: unknown;
}

export interface TaxSummaryItem {
  taxType: string;
  taxable: number;
  tax: number;
}

export interface EtimsReceiptDto {
  ref: string;
  kind: DocKind;
  invcNo: number;
  curRcptNo: number;
  totRcptNo: number;
  sdcId: string;
  mrcNo: string;
  cuInvoiceNumber: string;
  receiptDateTime: string;
  rcptSign: string;
  intrlData: string;
  qrUrl: string;
  taxSummary: TaxSummaryItem[];
  delivery: Delivery;
  error: string | null;
}

export interface EtimsOutboxRow {
  ref: string;
  kind: DocKind | "z_report";
  state: string;
  attempts: number;
  nextAttemptAt: string | number | null;
  error: string | null;
  createdAt: string | number;
}

export interface EtimsZReport {
  date: string;
  rptNo: number;
  state: string;
  receipts: number;
  salesCents: number;
  returnsCents: number;
}

export interface ReportTotals {
  count: number;
  amountCents: number;
  taxCents: number;
}

export interface ReportTaxBand {
  taxType: string;
  salesTaxableCents: number;
  salesTaxCents: number;
  returnsTaxableCents: number;
  returnsTaxCents: number;
}

export interface EtimsXReport {
  date: string;
  generatedAt: string;
  zReportNo: number | null;
  receipts: number;
  firstRcptNo: number;
  lastRcptNo: number;
  sales: ReportTotals;
  returns: ReportTotals;
  netCents: number;
  taxes: ReportTaxBand[];
}

export interface EtimsPluRow {
  itemCode: string;
  name: string;
  taxType: string;
  soldQuantity: number;
  soldCents: number;
  returnedQuantity: number;
  returnedCents: number;
  taxCents: number;
}

export interface EtimsPluReport {
  date: string;
  rows: EtimsPluRow[];
  salesCents: number;
  returnsCents: number;
}

export interface JournalQuery {
  from?: string;
  to?: string;
  search?: string;
  before?: number;
  limit?: number;
}

export interface EtimsJournalRow {
  ref: string;
  kind: DocKind;
  originalRef: string | null;
  cuInvoiceNumber: string;
  invcNo: number;
  curRcptNo: number;
  totRcptNo: number;
  receiptDateTime: string;
  amountCents: number;
  taxCents: number;
  delivery: Delivery;
  items: string[];
}

export interface EtimsJournalPage {
  rows: EtimsJournalRow[];
  next: number | null;
}

export interface StationProof {
  proof: string;
  expiresAt: number;
}

export interface CloudAccess {
  bookId: string;
  docId: string;
  ticket: string;
}

export type StockMoveKind = "import" | "purchase" | "return_in" | "adjust_in" | "sale" | "return_out" | "discard" | "adjust_out";

export interface EtimsStockLine {
  name: string;
  itemClassCode: string;
  packagingUnit: string;
  quantityUnit: string;
  taxType: string;
  quantity: number;
  unitPrice: number;
  itemCode?: string;
  balance: number;
}

export interface EtimsStockMoveInput {
  ref: string;
  kind: StockMoveKind;
  date: string;
  lines: EtimsStockLine[];
  counterpartyPin?: string;
  counterpartyName?: string;
}

export interface EtimsStockMoveResult {
  ref: string;
  status: string;
  stockMoveNumber: number | string | null;
  itemCodes: string[];
}

export interface EtimsImportItem {
  id: string;
  taskCode: string;
  declarationDate: string;
  itemSeq: number;
  hsCode: string;
  name: string;
  quantity: number;
  [key: string]: unknown;
}

export interface EtimsImportsPage {
  items: EtimsImportItem[];
  lastUpdated: string | null;
}

export interface EtimsImportDecision {
  item: EtimsImportItem;
  accept: boolean;
  as?: Record<string, unknown>;
}

export interface EtimsImportDecisionResult {
  id: string;
  status: "approved" | "cancelled";
  itemCode: string | null;
}
