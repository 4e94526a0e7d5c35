import { describe, expect, it } from "vitest";
import type { ItemMapping } from "@/etims/items";
import { fiscalCreditNote, paymentType, saleDocument, unmappedLines } from "./etims-send";
import type { InvoicePayment, SaleLine } from "./sales-types";

const mapping = (name: string, fields: Partial<ItemMapping> = {}): ItemMapping => ({
  key: name.trim().toLowerCase(),
  name,
  categoryId: null,
  itemClassCode: "5020230500",
  itemClassName: "Flour",
  kind: "goods",
  packagingUnit: "BG",
  quantityUnit: "KG",
  taxType: "B",
  itemCode: null,
  ...fields,
});

const line = (description: string, fields: Partial<SaleLine> = {}): SaleLine => ({ description, quantity: 1, unitPrice: 10_000, taxRateBps: 1600, ...fields });

const invoice = (lines: SaleLine[]) => ({ id: "inv1", issueDate: "2026-05-20", customerName: "Wanjiru Traders", lines, subtotal: 199_655, tax: 22_345 });

describe("the sale sent to KRA", () => {
  it("takes each line's codes from the catalogue by its name, whatever its case and spaces", () => {
    const built = saleDocument(
      invoice([line("  Maize flour 2kg ", { quantity: 3, unitPrice: 25_000, priceIncludesVat: true }), line("Exercise books", { quantity: 10, taxClass: "zero_rated", taxRateBps: 0 })]),
      "inv1",
      [mapping("Maize Flour 2kg"), mapping("exercise books", { itemClassCode: "14111500", packagingUnit: "NT", quantityUnit: "U", taxType: "C", itemCode: "KE1NTU0000001", kind: null })],
      { pin: " P051234567X ", payment: "CREDIT" },
    );
    expect(built).toEqual({
      ok: true,
      payload: expect.anything(),
      document: {
        kind: "sale",
        invoiceId: "inv1",
        ref: "inv1",
        subtotal: 199_655,
        tax: 22_345,
        payload: {
          traderInvoiceNumber: "inv1",
          date: "2026-05-20",
          paymentType: "CREDIT",
          customer: { name: "Wanjiru Traders", pin: "P051234567X" },
          lines: [
            { name: "Maize flour 2kg", itemClassCode: "5020230500", packagingUnit: "BG", quantityUnit: "KG", taxType: "B", quantity: 3, unitPrice: 25_000, kind: "goods" },
            { name: "Exercise books", itemClassCode: "14111500", packagingUnit: "NT", quantityUnit: "U", taxType: "C", quantity: 10, unitPrice: 10_000, itemCode: "KE1NTU0000001" },
          ],
        },
      },
    });
  });

  it("names each line without a KRA category once, and sends nothing", () => {
    const built = saleDocument(invoice([line("Cooking oil 1L"), line("Maize flour 2kg"), line("Cooking oil 1L ")]), "inv1", [mapping("Maize flour 2kg")], { payment: "CASH" });
    expect(built).toEqual({ ok: false, unmapped: ["Cooking oil 1L"] });
  });

  it("leaves out a customer PIN that is blank", () => {
    const built = saleDocument(invoice([line("Maize flour 2kg")]), "inv1-r2", [mapping("Maize flour 2kg")], { pin: "  ", payment: "CASH" });
    expect(built.ok && built.payload).toMatchObject({ traderInvoiceNumber: "inv1-r2", customer: { name: "Wanjiru Traders" } });
    expect(built.ok && (built.payload.customer as object)).not.toHaveProperty("pin");
  });
});

describe("how the sale was paid", () => {
  const paid = (moneyAccountId: string, reversed = false): InvoicePayment => ({
    id: moneyAccountId,
    invoiceId: "inv1",
    entryId: "e1",
    amount: 100,
    date: "2026-05-20",
    moneyAccountId,
    reference: null,
    reversalEntryId: reversed ? "e2" : null,
  });
  const roles: Record<string, string> = { till: "mobileMoney", drawer: "cash", equity: "bank", loan: "loans" };
  it.each([
    ["still owed", 500, [paid("till")], "CREDIT"],
    ["paid by M-PESA", 0, [paid("drawer"), paid("till")], "MOBILE_MONEY"],
    ["paid in cash, the M-PESA payment undone", 0, [paid("drawer"), paid("till", true)], "CASH"],
    ["paid into the bank", 0, [paid("equity")], "BANK"],
    ["settled from another account", 0, [paid("loan")], "OTHER"],
    ["settled by credit alone", 0, [], "CREDIT"],
  ] as const)("%s", (_name, outstanding, payments, expected) => {
    expect(paymentType({ outstanding }, payments, (id) => roles[id])).toBe(expected);
  });
});

describe("lines eTIMS does not know yet", () => {
  it("names each unmapped line once, by its trimmed name, and skips blank and mapped lines", () => {
    const lines = [{ description: "Cooking oil 5L" }, { description: " sugar 50kg " }, { description: "" }, { description: "cooking oil 5l" }, { description: "Rice" }];
    expect(unmappedLines(lines, [{ key: "sugar 50kg" }]).map((line) => line.description)).toEqual(["Cooking oil 5L", "Rice"]);
    expect(unmappedLines(lines, [{ key: "sugar 50kg" }, { key: "cooking oil 5l" }, { key: "rice" }])).toEqual([]);
  });
});

describe("the credit note sent to KRA for a signed invoice", () => {
  // Net and 16% VAT of a line as the engine prices it, less its discount.
  const price = (lines: { quantity: number; unitPrice: number; discount?: number; taxRateBps: number }[]) => {
    const nets = lines.map((each) => Math.round(each.quantity * each.unitPrice) - (each.discount ?? 0));
    const subtotal = nets.reduce((sum, net) => sum + net, 0);
    return { lines: [], subtotal, tax: Math.round((subtotal * lines[0]!.taxRateBps) / 10_000), total: null };
  };
  const signed = {
    ref: "inv1",
    payload: {
      paymentType: "CREDIT",
      customer: { name: "Wanjiru Traders" },
      lines: [
        { name: "Maize flour 2kg", itemClassCode: "5020230500", packagingUnit: "BG", quantityUnit: "KG", taxType: "B", quantity: 4, lineTotal: 99_760, lineTax: 13_760, discount: 0 },
        { name: "Exercise books", itemClassCode: "14111500", taxType: "B", quantity: 10 },
      ],
    },
  };
  const sold = invoice([line("Maize flour 2kg", { quantity: 4, unitPrice: 25_000, discount: 2_000, itemId: "flour" }), line("Exercise books", { quantity: 10 })]);

  it("names each credited line as the signed sale did, with what is credited and the stock item it returns", () => {
    const built = fiscalCreditNote(sold, signed, [{ invoiceLine: 0, quantity: 2 }], { ref: "cn-1", date: "2026-05-22", reason: " Damaged " }, price as never);
    expect(built).toEqual({
      ok: true,
      document: {
        kind: "credit_note",
        invoiceId: "inv1",
        ref: "cn-1",
        originalRef: "inv1",
        subtotal: 49_000,
        tax: 7_840,
        payload: {
          traderInvoiceNumber: "cn-1",
          originalTraderInvoiceNumber: "inv1",
          date: "2026-05-22",
          reason: "Damaged",
          paymentType: "CREDIT",
          customer: { name: "Wanjiru Traders" },
          lines: [{ name: "Maize flour 2kg", itemClassCode: "5020230500", packagingUnit: "BG", quantityUnit: "KG", taxType: "B", quantity: 2, unitPrice: 25_000, lineTotal: 56_840, lineTax: 7_840, discount: 0, itemId: "flour" }],
        },
      },
    });
  });

  it.each([
    ["nothing credited", [], "Enter a quantity to credit on at least one line"],
    ["a line the invoice lacks", [{ invoiceLine: 5, quantity: 1 }], "A credited line is not on this invoice"],
  ])("refuses %s", (_name, credited, message) => {
    expect(fiscalCreditNote(sold, signed, credited, { ref: "cn-1", date: "2026-05-22", reason: "Damaged" }, price as never)).toEqual({ ok: false, message });
  });
});
