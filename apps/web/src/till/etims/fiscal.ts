// What the till sends KRA through the books: the fiscal sale of a cart and the fiscal
// credit note of a return, each line named with the KRA category, units and item code
// the books keep for its name (the books write the quantities, tax bands and totals
// from the sale itself); the wait for KRA's signature; and the receipt's fiscal part.
import { itemKey, type ItemMapping } from "@/etims/items";
import type { Cart, TenderKind } from "../sale/cart";
import { centred, codeLines, labelLine, rule } from "../sale/receipt";
import type { PosSale } from "../till-queries";

export type FiscalPaymentType = "CASH" | "MOBILE_MONEY" | "CARD";

const PAYMENT_TYPES: Record<TenderKind, FiscalPaymentType> = { cash: "CASH", mpesa: "MOBILE_MONEY", card: "CARD" };
export const fiscalPaymentType = (kind: TenderKind): FiscalPaymentType => PAYMENT_TYPES[kind];

export const NOT_ON_ETIMS = "it has no eTIMS category yet. Call a manager to choose it here, with their PIN.";

export type FiscalBuild = { ok: true; payload: Record<string, unknown> } | { ok: false; message: string };

interface FiscalLine {
  name: string;
  itemId?: string | null;
  unitPrice: number;
}

function fiscalLines(lines: readonly FiscalLine[], mappings: readonly ItemMapping[]): { lines: Record<string, unknown>[]; problems: string[] } {
  const byKey = new Map(mappings.map((mapping) => [mapping.key, mapping]));
  const problems: string[] = [];
  const out = lines.map((line) => {
    const name = line.name.trim();
    const mapping = byKey.get(itemKey(name));
    if (!mapping) {
      const problem = `${name}: ${NOT_ON_ETIMS}`;
      if (!problems.includes(problem)) problems.push(problem);
      return {};
    }
    return {
      name,
      itemClassCode: mapping.itemClassCode,
      packagingUnit: mapping.packagingUnit,
      quantityUnit: mapping.quantityUnit,
      taxType: mapping.taxType,
      unitPrice: line.unitPrice,
      ...(line.itemId ? { itemId: line.itemId } : {}),
      ...(mapping.kind ? { kind: mapping.kind } : {}),
      ...(mapping.itemCode ? { itemCode: mapping.itemCode } : {}),
    };
  });
  return { lines: out, problems };
}

/** The fiscal sale of the cart, or its line problems joined by spaces. */
export function fiscalSalePayload(cart: Cart, mappings: readonly ItemMapping[], paymentType: FiscalPaymentType): FiscalBuild {
  const { lines, problems } = fiscalLines(
    cart.lines.map((line) => ({ name: line.name, itemId: line.itemId || null, unitPrice: line.unitPrice })),
    mappings,
  );
  if (problems.length > 0) return { ok: false, message: problems.join(" ") };
  const customer = cart.customerName.trim();
  return { ok: true, payload: { paymentType, customer: { name: customer || "Walk-in customer" }, lines: lines.map((line, index) => ({ ...line, quantity: cart.lines[index]!.quantity })) } };
}

/** The fiscal credit note of the returned lines (in the order sent), or the line problems. */
export function fiscalCreditPayload(sale: Pick<PosSale, "lines">, returned: readonly { invoiceLine: number; quantity: number }[], mappings: readonly ItemMapping[]): FiscalBuild {
  const sold = returned.map((line) => sale.lines[line.invoiceLine]);
  if (sold.some((line) => !line)) return { ok: false, message: "Send KRA's details for each returned line" };
  const { lines, problems } = fiscalLines(
    sold.map((line) => ({ name: line!.description, itemId: line!.itemId ?? null, unitPrice: line!.unitPrice })),
    mappings,
  );
  if (problems.length > 0) return { ok: false, message: problems.join(" ") };
  return { ok: true, payload: { lines: lines.map((line, index) => ({ ...line, quantity: returned[index]!.quantity })) } };
}

export const SIGNATURE_WAIT_MS = 8_000;
export const SIGNATURE_POLL_MS = 700;

export interface SignatureWait {
  /** The sale document's state now. */
  state: () => Promise<string | null>;
  kick: () => void;
  now?: () => number;
  sleep?: (ms: number) => Promise<void>;
}

/** Starts a pass of the outbox, then asks every 700 ms for up to 8 s: true once signed, false when refused, gone or out of time. */
export async function waitForSignature({ state, kick, now = Date.now, sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms)) }: SignatureWait): Promise<boolean> {
  kick();
  const until = now() + SIGNATURE_WAIT_MS;
  for (;;) {
    await sleep(SIGNATURE_POLL_MS);
    let current: string | null;
    try {
      current = await state();
    } catch {
      current = "unknown";
    }
    if (current === "COMPLETED") return true;
    if (current === "FAILED" || current === null) return false;
    if (now() >= until) return false;
  }
}

export interface EtimsSignedData {
  invoiceNumber?: string;
  etimsUrl?: string;
  receiptNumber?: string;
  serialNumber?: string;
  receiptSignature?: string;
  internalData?: string;
  taxSummary?: { taxType: string; taxable: number; tax: number }[];
  totalReceiptNumber?: string;
  cuDateTime?: string;
}

const BAND_LABELS: Record<string, string> = { A: "A-Exempt", B: "B-16%", C: "C-Zero rated", D: "D-Non VAT", E: "E-8%" };

/**
 * The receipt's fiscal part: the tax rows, then the SCU information with its codes (its
 * time as `stamp` reads it); a copy says it is no official receipt.
 */
export function etimsReceiptLines(signed: EtimsSignedData, width: number, money: (minor: number) => string, copy: boolean, stamp: (text: string) => string): string[] {
  const out: string[] = [rule(width)];
  for (const row of signed.taxSummary ?? []) {
    out.push(...labelLine(`${BAND_LABELS[row.taxType] ?? row.taxType} ${money(row.taxable)}`, money(row.tax), width));
  }
  out.push(rule(width), ...centred("SCU INFORMATION", width));
  const label = (text: string, value: string | undefined) => value && out.push(...labelLine(text, value, width));
  label("Date", signed.cuDateTime && stamp(signed.cuDateTime));
  label("SCU ID", signed.serialNumber);
  label("CU invoice no.", signed.invoiceNumber);
  label("Receipt no.", [signed.receiptNumber, signed.totalReceiptNumber].filter(Boolean).join("/") || undefined);
  for (const [text, code] of [
    ["Internal data", signed.internalData],
    ["Receipt signature", signed.receiptSignature],
  ] as const) {
    if (!code) continue;
    out.push(text, ...codeLines(code, width));
  }
  if (copy) out.push(...centred("THIS IS NOT AN OFFICIAL RECEIPT", width));
  return out;
}
