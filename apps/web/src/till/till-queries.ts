// The engine reads of the till screens and the records they answer, under the `db`
// keys that every write marks stale.
import { queryOptions } from "@tanstack/react-query";
import { db } from "@/engine/client";
import type { Tender, TenderKind } from "./sale/cart";

export interface StaffPin {
  id: string;
  name: string;
  tillRole: "cashier" | "manager";
  active: boolean;
  updatedAt: string;
}

export interface TillStatus {
  pinsOn: boolean;
  cashier: { staffId: string; name: string; tillRole: "cashier" | "manager"; since: string } | null;
  staff: StaffPin[];
}

export interface PosSession {
  id: string;
  till: string;
  moneyAccountId: string;
  branchId: string | null;
  openedAt: string;
  openedOn: string;
  openedBy: string;
  openingFloat: number;
  status: "open" | "closed";
  closedAt: string | null;
  closedBy: string | null;
  countedCash: number | null;
  expectedCash: number | null;
  variance: number | null;
  varianceEntryId: string | null;
  count: unknown;
  note: string | null;
}

export interface PosTender {
  kind: TenderKind;
  moneyAccountId: string;
  amount: number;
  reference?: string;
}

export interface PosSessionReport {
  session: PosSession;
  sales: number;
  returns: number;
  sold: number;
  returned: number;
  discounts: number;
  tenders: { kind: TenderKind; count: number; amount: number }[];
  cashRefunds: number;
  expectedCash: number;
  failedFiscalReturns?: number;
  failedFiscalRefunds?: number;
}

export interface SaleInvoiceLine {
  itemId?: string | null;
  description: string;
  quantity: number;
  unitPrice: number;
  discount?: number | null;
  taxRateBps: number;
  taxClass?: string | null;
  unit?: string | null;
}

export interface PosSale {
  id: string;
  sessionId: string;
  till: string;
  invoiceId: string;
  number: string;
  date: string;
  customerName: string;
  lines: SaleInvoiceLine[];
  subtotal: number;
  tax: number;
  total: number;
  discount: number;
  tenders: PosTender[];
  changeDue: number;
  cashier: string;
  createdAt: string;
  batches: { itemId: string; batchId: string; batchNo: string; expiryDate: string | null; quantity: number }[];
  returned: number;
  etims: { invoiceNumber?: string } | null;
  etimsState: string | null;
  etimsRef: string | null;
}

export interface PosSaleRow {
  id: string;
  sessionId: string;
  invoiceId: string;
  number: string;
  date: string;
  customerName: string;
  total: number;
  changeDue: number;
  cashier: string;
  createdAt: string;
  cuNumber: string | null;
}

export interface PosHeld {
  id: string;
  till: string;
  label: string;
  cart: unknown;
  total: number;
  heldBy: string;
  createdAt: string;
}

export interface PosReturn {
  id: string;
  saleId: string;
  amount: number;
  reason: string;
  createdAt: string;
  etimsRef: string | null;
  etimsState?: string | null;
}

export interface ReturnPreview {
  lines: { invoiceLine: number; quantity: number; net: number; vat: number; total: number }[];
  returnable: number[];
  subtotal: number;
  tax: number;
  total: number;
  etims: boolean;
}

export const tillStatusQuery = (till: string) =>
  queryOptions({ queryKey: ["db", "posTill", till], queryFn: async () => (await db.posTill(till)) as TillStatus, meta: { inlineError: true } });

export const currentSessionQuery = (till: string) =>
  queryOptions({ queryKey: ["db", "posCurrentSession", till], queryFn: async () => ((await db.posCurrentSession(till)) ?? null) as PosSession | null, meta: { inlineError: true } });

export const heldSalesQuery = queryOptions({
  queryKey: ["db", "posHeld"],
  queryFn: async () => ((await db.posHeld(null)) ?? []) as PosHeld[],
  meta: { inlineError: true },
});

export const SESSIONS_SHOWN = 100;
export const SESSION_SALES_SHOWN = 500;

export const sessionsQuery = queryOptions({
  queryKey: ["db", "posSessions", SESSIONS_SHOWN],
  queryFn: async () => ((await db.posSessions({ limit: SESSIONS_SHOWN })) ?? []) as PosSession[],
});

export const sessionReportQuery = (sessionId: string) =>
  queryOptions({
    queryKey: ["db", "posSessionReport", sessionId],
    queryFn: async () => (await db.posSessionReport(sessionId)) as PosSessionReport,
    meta: { inlineError: true },
  });

export const sessionSalesQuery = (sessionId: string) =>
  queryOptions({
    queryKey: ["db", "posSales", { sessionId }],
    queryFn: async () => ((await db.posSales({ sessionId, limit: SESSION_SALES_SHOWN })) ?? []) as PosSaleRow[],
    meta: { inlineError: true },
  });

export const saleQuery = (saleId: string) =>
  queryOptions({ queryKey: ["db", "posGetSale", saleId], queryFn: async () => (await db.posGetSale(saleId)) as PosSale, meta: { inlineError: true } });

export const saleReturnsQuery = (saleId: string) =>
  queryOptions({ queryKey: ["db", "posReturns", saleId], queryFn: async () => ((await db.posReturns(saleId)) ?? []) as PosReturn[], meta: { inlineError: true } });

export const staffPinsQuery = queryOptions({
  queryKey: ["db", "staffPins"],
  queryFn: async () => ((await db.staffPins()) ?? []) as StaffPin[],
  meta: { inlineError: true },
});

export type { Tender };
