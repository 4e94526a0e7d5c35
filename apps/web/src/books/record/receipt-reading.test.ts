import { describe, expect, it } from "vitest";
import type { Account } from "./categories";
import type { Contact } from "./contacts";
import { fillFromReading, fillMessage, noteOfItems, pinInQr, type FillContext, type ReceiptReading } from "./receipt-reading";

const places: Account[] = [
  { id: "cash", code: "1000", name: "Cash", type: "asset", role: "cash" },
  { id: "mpesa", code: "1010", name: "M-PESA", type: "asset", role: "mobileMoney" },
  { id: "bank", code: "1020", name: "Bank", type: "asset", role: "bank" },
];
const contacts: Contact[] = [
  { id: "s1", kind: "supplier", name: "Savanna Petroleum Ltd", taxId: "p051 234 567x" },
  { id: "s2", kind: "both", name: "Unga  Millers!", taxId: null },
  { id: "c1", kind: "customer", name: "Savanna Petroleum", taxId: null },
];
const context = (over: Partial<FillContext> = {}): FillContext => ({ currency: { code: "KES", exponent: 2 }, kenyan: true, places, contacts, qrPin: null, edited: new Set(), ...over });
const sure = <T,>(value: T) => ({ value, confidence: "high" });
const reading = (over: ReceiptReading = {}): ReceiptReading => ({
  total: sure(35_797.6),
  currency: sure("KES"),
  lineItems: [sure("Diesel"), sure("Engine oil")],
  paymentMethod: sure("card"),
  supplierName: { value: "Savanna Petroleum Ltd", confidence: 0.4 },
  supplierPin: sure("P051234567X"),
  invoiceNumber: sure("INV-26-0417"),
  ...over,
});

describe("filling the record form from a receipt", () => {
  it("fills every field it read, the supplier found by PIN, and marks nothing read surely", () => {
    const fill = fillFromReading(reading(), context());
    expect(fill.values).toEqual({ amount: 3_579_760, note: "Diesel, Engine oil", moneyAccountId: "bank", supplierPin: "P051234567X", invoiceRef: "INV-26-0417", contactId: "s1" });
    expect([...fill.marked]).toEqual([]);
    expect(fillMessage(fill)).toBe("Filled in from the receipt. Check it, then save.");
  });

  it.each([
    ["another currency fills no amount and says so", reading({ currency: sure("USD") }), {}, (fill: ReturnType<typeof fillFromReading>) => [fill.values.amount, fill.currencyWarning], [undefined, "This receipt is in USD. Enter the amount in KES."]],
    ["the QR's PIN wins over the one read", reading({ supplierPin: { value: "P000000000Q", confidence: "low" } }), { qrPin: "A123456789Z" }, (fill: ReturnType<typeof fillFromReading>) => [fill.values.supplierPin, fill.pinFromQr, fill.marked.has("supplierPin")], ["A123456789Z", true, false]],
    ["a supplier found by name in letters and digits, marked when read unsurely", reading({ supplierPin: {}, supplierName: { value: "unga millers", confidence: "low" } }), {}, (fill: ReturnType<typeof fillFromReading>) => [fill.values.contactId, fill.marked.has("contactId")], ["s2", true]],
    ["an unknown supplier becomes a new one's name", reading({ supplierPin: {}, supplierName: sure("Kisumu Timber") }), {}, (fill: ReturnType<typeof fillFromReading>) => [fill.values.contactId, fill.values.newContactName], [undefined, "Kisumu Timber"]],
    ["fields the person typed are left alone", reading(), { edited: new Set(["amount", "note", "contactId"] as const) }, (fill: ReturnType<typeof fillFromReading>) => [fill.values.amount, fill.values.note, fill.values.contactId, fill.values.newContactName], [undefined, undefined, undefined, undefined]],
    ["outside Kenya no PIN, invoice or supplier", reading(), { kenyan: false }, (fill: ReturnType<typeof fillFromReading>) => Object.keys(fill.values), ["amount", "note", "moneyAccountId"]],
  ])("%s", (_, read, over, pick, expected) => {
    expect(pick(fillFromReading(read, context(over)))).toEqual(expected);
  });

  it("says when nothing could be read, and when fields are marked", () => {
    expect(fillMessage(fillFromReading({ lineItems: [] }, context()))).toBe("Couldn't read this receipt. Fill it in by hand.");
    expect(fillMessage(fillFromReading(reading({ total: { value: 10, confidence: "medium" } }), context()))).toBe("Filled in from the receipt. Check the marked fields, then save.");
  });

  it("stops the note before it passes 200 characters, and finds a PIN in an eTIMS QR", () => {
    const items = Array.from({ length: 30 }, (_, at) => sure(`Item number ${at}`));
    const note = noteOfItems(items);
    expect(note.length).toBeLessThanOrEqual(200);
    expect(noteOfItems([...items.slice(0, 1)])).toBe("Item number 0");
    expect(pinInQr("https://etims.kra.go.ke/common/link/etims/receipt/indexEtimsReceiptData?Data=P051234567X00401234")).toBe("P051234567X");
    expect(pinInQr("no pin here")).toBeNull();
  });
});
