// The rules of one sale line as the line dialog changes it: the quantity typed, the
// line's gross, the discount typed as an amount or a percent against the role's limit,
// and the batch the goods come from.
import { roundQuantity } from "@/stock-common/stock-model";
import { TILL_WORDS as W } from "@/stock-common/stock-words";

/** A sale line, as far as the line dialog reads or writes it. */
export interface SaleLine {
  key: string;
  itemId: string;
  name: string;
  unit: string;
  quantity: number;
  /** Minor units, VAT included. */
  unitPrice: number;
  taxClass: string;
  taxRateBps: number;
  /** Minor units; 0 for none. */
  discount: number;
  trackBatches: boolean;
  /** Null for the batch that expires first. */
  batchId: string | null;
  batchNote: string | null;
}

/** What the line dialog hands back. */
export interface LineChange {
  quantity: number;
  discount: number;
  batchId: string | null;
  batchNote: string | null;
}

/** A batch of the item, as `stockBatches` answers it. */
export interface SaleBatch {
  id: string;
  batchNo: string;
  expiryDate: string | null;
  quantity: number;
  expired: boolean;
}

const MAX_LINE_QUANTITY = 1_000_000;
/** The whole line, in basis points. */
export const WHOLE_LINE_BPS = 10_000;

const decimalText = (text: string) => text.trim().replace(",", ".");
const NUMBER = /^(\d+(\.\d*)?|\.\d+)$/;

/** The typed quantity, above 0 and at most 1,000,000, to three decimals; null otherwise. */
export function readLineQuantity(text: string): number | null {
  const typed = decimalText(text);
  if (!NUMBER.test(typed)) return null;
  const quantity = roundQuantity(Number(typed));
  return quantity > 0 && quantity <= MAX_LINE_QUANTITY ? quantity : null;
}

/** Quantity × unit price, with the quantity in thousandths, rounded half away from zero to a minor unit. */
export function lineGross(quantity: number, unitPrice: number): number {
  const product = BigInt(Math.round(quantity * 1000)) * BigInt(Math.round(unitPrice));
  const negative = product < 0n;
  const size = ((negative ? -product : product) + 500n) / 1000n;
  return Number(negative ? -size : size);
}

/** The discount a typed percent gives on `gross`: 0 unless above zero; at most the whole line. */
export function percentDiscount(gross: number, percentText: string): number {
  const typed = decimalText(percentText);
  if (!NUMBER.test(typed)) return 0;
  const percent = Number(typed);
  if (!(percent > 0)) return 0;
  return Math.round((gross * Math.min(percent, 100)) / 100);
}

export type DiscountReading = { ok: true; discount: number } | { ok: false; message: string };

/**
 * The discount of the line, from the percent when one is typed, else from the amount
 * (`parseAmount` reads the book's money, null when it can't), checked against the
 * line and the limit in basis points.
 */
export function readDiscount(input: {
  amountText: string;
  percentText: string;
  gross: number | null;
  limitBps: number;
  parseAmount: (text: string) => number | null;
}): DiscountReading {
  const { amountText, percentText, gross, limitBps } = input;
  let discount: number;
  if (percentText.trim() !== "") {
    discount = gross === null ? 0 : percentDiscount(gross, percentText);
  } else if (amountText.trim() === "") {
    discount = 0;
  } else {
    const amount = input.parseAmount(amountText);
    if (amount === null || amount < 0) return { ok: false, message: W.discountBelowZero };
    discount = amount;
  }
  if (gross !== null) {
    if (discount > gross) return { ok: false, message: W.discountAboveLine };
    if (discount * WHOLE_LINE_BPS > gross * limitBps) return { ok: false, message: W.discountLimit(limitBps) };
  }
  return { ok: true, discount };
}

/** The limit the dialog checks against: the whole line where PINs let a manager allow more. */
export function discountLimitBps(usesPins: boolean, answered: number | null | undefined): number {
  if (usesPins) return WHOLE_LINE_BPS;
  return typeof answered === "number" && Number.isFinite(answered) ? answered : 0;
}

export interface BatchTake {
  batch: SaleBatch;
  quantity: number;
}

/** What the first-to-expire choice takes for `quantity` on the sale date; no more than the batches hold. */
export function firstToExpire(batches: readonly SaleBatch[], quantity: number, saleDate: string): BatchTake[] {
  const usable = batches
    .filter((batch) => batch.quantity > 0 && (batch.expiryDate === null || batch.expiryDate >= saleDate))
    .sort((a, b) => {
      if (a.expiryDate !== b.expiryDate) {
        if (a.expiryDate === null) return 1;
        if (b.expiryDate === null) return -1;
        return a.expiryDate < b.expiryDate ? -1 : 1;
      }
      return a.batchNo < b.batchNo ? -1 : a.batchNo > b.batchNo ? 1 : 0;
    });
  const takes: BatchTake[] = [];
  let wanted = roundQuantity(quantity);
  for (const batch of usable) {
    if (wanted <= 0) break;
    const take = roundQuantity(Math.min(batch.quantity, wanted));
    takes.push({ batch, quantity: take });
    wanted = roundQuantity(wanted - take);
  }
  return takes;
}

/** The first problem of selling `quantity` from the named batch, or null. */
export function namedBatchProblem(input: {
  batchId: string;
  batches: readonly SaleBatch[];
  quantity: number;
  saleDate: string;
  reason: string;
  formatQuantity: (quantity: number) => string;
}): string | null {
  const batch = input.batches.find((each) => each.id === input.batchId);
  if (!batch) return W.chooseBatch;
  if (batch.expiryDate !== null && batch.expiryDate < input.saleDate) return W.batchExpired(batch.batchNo);
  if (batch.quantity < input.quantity) return W.batchShort(batch.batchNo, input.formatQuantity(batch.quantity));
  const first = firstToExpire(input.batches, input.quantity, input.saleDate)[0];
  if (first && first.batch.id !== batch.id && input.reason.trim() === "") return W.sayWhy;
  return null;
}
