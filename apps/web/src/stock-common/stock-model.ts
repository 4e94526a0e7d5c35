// The rules every stock screen shares: how a typed quantity is read, how a
// quantity is shown, an item's level and a movement's signed quantity and words.
// Screens compute only these; every figure itself comes from the engine.
import { DEFAULT_LOCALE } from "@/kit/format";

import { DIALOG_WORDS } from "./stock-words";

export const QUANTITY_HINT = DIALOG_WORDS.quantityHint;

// Typed quantities may carry spaces ("1 250") and a decimal comma ("2,5").
export function readQuantity(text: string): number | null {
  const compact = text.trim().replace(/\s+/g, "").replace(",", ".");
  if (!/^\d+(\.\d{1,3})?$/.test(compact)) return null;
  return Number(compact);
}

export function roundQuantity(quantity: number): number {
  return Math.round(quantity * 1000) / 1000;
}

// A formatter is costly to make and a table shows hundreds of quantities: one per locale.
const quantityFormats = new Map<string, Intl.NumberFormat>();

export function formatQuantity(quantity: number, locale: string = DEFAULT_LOCALE): string {
  let format = quantityFormats.get(locale);
  if (!format) {
    format = new Intl.NumberFormat(locale, { maximumFractionDigits: 3 });
    quantityFormats.set(locale, format);
  }
  return format.format(roundQuantity(quantity));
}

export type StockLevel = "oversold" | "out" | "low" | "ok";

export function stockLevel(quantity: number, reorderLevel: number | null | undefined): StockLevel {
  if (quantity < 0) return "oversold";
  if (quantity === 0) return "out";
  if (reorderLevel != null && quantity <= reorderLevel) return "low";
  return "ok";
}

// Per location the engine already says whether the row is low.
export function locationLevel(onHand: number, lowStock: boolean): StockLevel {
  if (onHand < 0) return "oversold";
  if (onHand === 0) return "out";
  return lowStock ? "low" : "ok";
}

export const MOVE_LABELS: Readonly<Record<string, string>> = {
  revalue: "Cost changed",
  purchase: "Bought",
  import: "Imported",
  return_in: "Returned by customer",
  adjust_in: "Count: more",
  sale: "Sold",
  return_out: "Returned to supplier",
  discard: "Damaged or expired",
  adjust_out: "Count: less",
  transfer_in: "Transfer in",
  transfer_out: "Transfer out",
  issue: "Issued to staff",
};

const INWARD: ReadonlySet<string> = new Set(["purchase", "import", "return_in", "adjust_in", "transfer_in"]);

export function signedQuantity(kind: string, quantity: number): number {
  if (kind === "revalue") return 0;
  return INWARD.has(kind) ? quantity : -quantity;
}

export const ETIMS_MOVE_BADGES: Readonly<Record<string, string>> = {
  sent: "Sent to KRA",
  failed: "KRA didn't accept it",
  pending: "Waiting for KRA",
};

export const IN_TRANSIT_LOCATION = "stock-in-transit";
