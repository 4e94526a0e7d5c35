// The cart at the till, priced as the engine will price the sale: lines merged as
// items are added, the VAT inside each line, the totals, the payments against them
// with the change they give, the held cart read back, and the checkout's input.
import { roundQuantity } from "@/stock-common/stock-model";
import { lineGross, type SaleLine } from "../line-rules";
import { SALE_WORDS as W } from "../till-words";

export interface Cart {
  lines: SaleLine[];
  customerName: string;
  contactId: string | null;
}

export const EMPTY_CART: Cart = { lines: [], customerName: "", contactId: null };

export const MAX_CUSTOMER_NAME = 200;

let keyCounter = 0;
/** A key for a line on this screen: l, the clock and a counter, both in base 36. */
export function newLineKey(now = Date.now()): string {
  keyCounter += 1;
  return `l${now.toString(36)}${keyCounter.toString(36)}`;
}

/** The item fields a new line copies. */
export interface SellableItem {
  id: string;
  name: string;
  unit: string;
  price?: number | null;
  taxClass: string;
  trackBatches: boolean;
}

export interface VatRates {
  registered: boolean;
  standardBps: number;
  reducedBps: number | null;
}

export function rateOfClass(vat: VatRates, taxClass: string): number {
  if (taxClass === "standard") return vat.standardBps;
  if (taxClass === "reduced") return vat.reducedBps ?? 0;
  return 0;
}

/** One more unit of the item: into the line of the same item and price with no discount or batch chosen, else a new line. */
export function addItem(cart: Cart, item: SellableItem, vat: VatRates, quantity = 1): Cart {
  const unitPrice = Math.round(item.price ?? 0);
  const index = cart.lines.findIndex((line) => line.itemId === item.id && line.discount === 0 && line.batchId === null && line.unitPrice === unitPrice);
  if (index >= 0) {
    const lines = cart.lines.slice();
    const line = lines[index]!;
    lines[index] = { ...line, quantity: roundQuantity(line.quantity + quantity) };
    return { ...cart, lines };
  }
  const taxClass = vat.registered ? item.taxClass : "non_vat";
  const line: SaleLine = {
    key: newLineKey(),
    itemId: item.id,
    name: item.name,
    unit: item.unit || "U",
    quantity: roundQuantity(quantity),
    unitPrice,
    taxClass,
    taxRateBps: rateOfClass(vat, taxClass),
    discount: 0,
    trackBatches: item.trackBatches,
    batchId: null,
    batchNote: null,
  };
  return { ...cart, lines: [...cart.lines, line] };
}

/** The VAT inside a VAT-inclusive amount, half away from zero: amount × rate ÷ (10,000 + rate). */
export function vatInside(amount: number, rateBps: number): number {
  if (rateBps <= 0 || amount <= 0) return 0;
  const numerator = BigInt(amount) * BigInt(rateBps);
  const denominator = 10_000n + BigInt(rateBps);
  return Number((numerator * 2n + denominator) / (denominator * 2n));
}

export interface CartTotals {
  gross: number;
  discount: number;
  total: number;
  vat: number;
  net: number;
  items: number;
}

export const lineAmount = (line: Pick<SaleLine, "quantity" | "unitPrice">) => lineGross(line.quantity, line.unitPrice);
export const lineNet = (line: SaleLine) => lineAmount(line) - line.discount;

export function cartTotals(lines: readonly SaleLine[]): CartTotals {
  let gross = 0;
  let discount = 0;
  let vat = 0;
  let items = 0;
  for (const line of lines) {
    const amount = lineAmount(line);
    gross += amount;
    discount += line.discount;
    vat += vatInside(amount - line.discount, line.taxRateBps);
    items += line.quantity;
  }
  const total = gross - discount;
  return { gross, discount, total, vat, net: total - vat, items: roundQuantity(items) };
}

export type TenderKind = "cash" | "mpesa" | "card";

export interface Tender {
  kind: TenderKind;
  accountId: string;
  amount: number;
  reference: string;
}

export const MAX_TENDERS = 4;
export const MPESA_REFERENCE_LENGTH = 10;
export const CARD_REFERENCE_LENGTH = 64;
const MPESA_CODE = /^[A-Za-z0-9]{10}$/;

export interface TenderCheck {
  paid: number;
  remaining: number;
  change: number;
  problem: string | null;
}

/** What the payments cover of `total`, and the first problem that keeps the sale from being completed. */
export function checkTenders(total: number, tenders: readonly Tender[]): TenderCheck {
  const given = tenders.filter((tender) => tender.amount > 0);
  let cash = 0;
  let others = 0;
  let problem: string | null = null;
  for (const tender of given) {
    if (tender.kind === "cash") cash += tender.amount;
    else others += tender.amount;
    if (problem) continue;
    if (!tender.accountId) problem = W.chooseAccount;
    else if (tender.kind === "mpesa" && !MPESA_CODE.test(tender.reference.trim())) problem = W.mpesaCodeWrong;
  }
  if (others > total) problem = W.tooMuchNonCash;
  const paid = cash + others;
  const remaining = Math.max(0, total - paid);
  if (!problem && remaining > 0) problem = W.notCovered;
  if (total <= 0) problem = W.nothingToSell;
  return { paid, remaining, change: Math.max(0, paid - total), problem };
}

const QUICK_STEPS = [5_000, 10_000, 50_000, 100_000, 200_000];
const QUICK_MOST = 4;

/** The total, then the total rounded up to the next 50, 100, 500, 1,000 and 2,000 (in minor units ×100), at most four, ascending. */
export function quickCash(total: number): number[] {
  const amounts = [total];
  for (const step of QUICK_STEPS) {
    if (amounts.length >= QUICK_MOST) break;
    const up = Math.ceil(total / step) * step;
    if (up > total && !amounts.includes(up)) amounts.push(up);
  }
  return amounts.sort((a, b) => a - b);
}

/** The tender kind holding the most money; ties go cash, then M-PESA, then card. */
export function largestTenderKind(tenders: readonly Tender[]): TenderKind {
  const sums: Record<TenderKind, number> = { cash: 0, mpesa: 0, card: 0 };
  for (const tender of tenders) if (tender.amount > 0) sums[tender.kind] += tender.amount;
  let best: TenderKind = "cash";
  for (const kind of ["mpesa", "card"] as const) if (sums[kind] > sums[best]) best = kind;
  return best;
}

/** The label a held cart is listed under: the customer, else the item count and the total. */
export function heldLabel(cart: Cart, formattedTotal: string): string {
  const name = cart.customerName.trim();
  if (name) return name.slice(0, 80);
  return [W.items(cartTotals(cart.lines).items), formattedTotal].join(" · ");
}

const isRecord = (value: unknown): value is Record<string, unknown> => typeof value === "object" && value !== null && !Array.isArray(value);

/** A held cart read back: only lines that can be sold, each with a new key. */
export function readHeldCart(value: unknown): Cart {
  if (!isRecord(value)) return EMPTY_CART;
  const lines: SaleLine[] = [];
  for (const raw of Array.isArray(value.lines) ? value.lines : []) {
    if (!isRecord(raw)) continue;
    const { name, quantity, unitPrice, taxRateBps, taxClass } = raw;
    if (typeof name !== "string" || typeof quantity !== "number" || !(quantity > 0)) continue;
    if (typeof unitPrice !== "number" || !(unitPrice >= 0) || typeof taxRateBps !== "number" || !Number.isFinite(taxRateBps) || typeof taxClass !== "string") continue;
    const discount = typeof raw.discount === "number" && raw.discount > 0 ? raw.discount : 0;
    lines.push({
      key: newLineKey(),
      itemId: typeof raw.itemId === "string" ? raw.itemId : "",
      name,
      unit: typeof raw.unit === "string" && raw.unit ? raw.unit : "U",
      quantity,
      unitPrice,
      taxClass,
      taxRateBps,
      discount,
      trackBatches: raw.trackBatches === true,
      batchId: typeof raw.batchId === "string" ? raw.batchId : null,
      batchNote: typeof raw.batchNote === "string" ? raw.batchNote : null,
    });
  }
  return {
    lines,
    customerName: typeof value.customerName === "string" ? value.customerName.slice(0, MAX_CUSTOMER_NAME) : "",
    contactId: typeof value.contactId === "string" ? value.contactId : null,
  };
}

export interface PinProof {
  staffId: string;
  pin: string;
}

export interface CheckoutOptions {
  id: string;
  sessionId: string;
  date: string;
  heldId: string | null;
  confirmOversell?: boolean;
  etims?: unknown;
  manager?: PinProof;
}

/** The argument of `posCheckout` for this cart and these payments. */
export function checkoutInput(cart: Cart, tenders: readonly Tender[], options: CheckoutOptions): Record<string, unknown> {
  const input: Record<string, unknown> = {
    id: options.id,
    sessionId: options.sessionId,
    date: options.date,
    lines: cart.lines.map((line) => ({
      itemId: line.itemId,
      description: line.name,
      quantity: line.quantity,
      unitPrice: line.unitPrice,
      taxRateBps: line.taxRateBps,
      taxClass: line.taxClass,
      priceIncludesVat: true,
      discount: line.discount > 0 ? line.discount : null,
      batchId: line.batchId,
      batchNote: line.batchNote,
      unit: line.unit,
    })),
    tenders: tenders
      .filter((tender) => tender.amount > 0)
      .map((tender) => {
        const reference = tender.reference.trim();
        return {
          kind: tender.kind,
          moneyAccountId: tender.accountId,
          amount: tender.amount,
          ...(reference ? { reference: tender.kind === "mpesa" ? reference.toUpperCase() : reference } : {}),
        };
      }),
  };
  if (cart.contactId) input.contactId = cart.contactId;
  const customer = cart.customerName.trim();
  if (customer) input.customerName = customer;
  if (options.heldId) input.heldId = options.heldId;
  if (options.confirmOversell) input.confirmOversell = true;
  if (options.etims !== undefined) input.etims = options.etims;
  if (options.manager) input.manager = options.manager;
  return input;
}

export const TILL_KEY = "tavoro.pos.till";
export const DEFAULT_TILL = "Till 1";
export const MAX_TILL_NAME = 80;

/** The till name of this device; blank, too long or unreadable reads as "Till 1". */
export function readTillName(storage: Pick<Storage, "getItem"> | null = safeStorage()): string {
  try {
    const stored = storage?.getItem(TILL_KEY) ?? null;
    if (stored === null || stored.trim() === "" || stored.length > MAX_TILL_NAME) return DEFAULT_TILL;
    return stored;
  } catch {
    return DEFAULT_TILL;
  }
}

/** Keeps the till name trimmed and cut to 80 characters; a storage failure keeps nothing. */
export function storeTillName(name: string, storage: Pick<Storage, "setItem"> | null = safeStorage()): string {
  const kept = name.trim().slice(0, MAX_TILL_NAME);
  try {
    storage?.setItem(TILL_KEY, kept);
  } catch {
    // The default applies next time.
  }
  return kept;
}

function safeStorage(): Storage | null {
  try {
    return typeof localStorage === "undefined" ? null : localStorage;
  } catch {
    return null;
  }
}
