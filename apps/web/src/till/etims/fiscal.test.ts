import { formatStampText } from "@/kit";
import type { ItemMapping } from "@/etims/items";
import { EMPTY_CART } from "../sale/cart";
import type { SaleLine } from "../line-rules";
import { etimsReceiptLines, fiscalCreditPayload, fiscalSalePayload, SIGNATURE_POLL_MS, waitForSignature } from "./fiscal";

const mapping = (name: string, extra: Partial<ItemMapping> = {}): ItemMapping => ({
  key: name.toLowerCase(),
  name,
  categoryId: null,
  itemClassCode: "5020230100",
  itemClassName: null,
  kind: "goods",
  packagingUnit: "BG",
  quantityUnit: "KG",
  taxType: "B",
  itemCode: null,
  ...extra,
});
const line = (name: string, quantity: number, unitPrice: number, itemId = ""): SaleLine => ({ key: name, itemId, name, unit: "U", quantity, unitPrice, taxClass: "standard", taxRateBps: 1600, discount: 0, trackBatches: false, batchId: null, batchNote: null });
const MAPPINGS = [mapping("Sugar 1kg", { itemCode: "KE2BGKG0000001" }), mapping("Milk 500ml", { kind: null })];

describe("what the till sends KRA", () => {
  it("names each sale line by the books' eTIMS item, matched by name without regard to case or blanks", () => {
    const cart = { ...EMPTY_CART, lines: [line(" sugar 1KG ", 2, 18_050, "sugar"), line("Milk 500ml", 1, 6_000)] };
    expect(fiscalSalePayload(cart, MAPPINGS, "MOBILE_MONEY")).toEqual({
      ok: true,
      payload: {
        paymentType: "MOBILE_MONEY",
        customer: { name: "Walk-in customer" },
        lines: [
          { name: "sugar 1KG", itemClassCode: "5020230100", packagingUnit: "BG", quantityUnit: "KG", taxType: "B", unitPrice: 18_050, itemId: "sugar", kind: "goods", itemCode: "KE2BGKG0000001", quantity: 2 },
          { name: "Milk 500ml", itemClassCode: "5020230100", packagingUnit: "BG", quantityUnit: "KG", taxType: "B", unitPrice: 6_000, quantity: 1 },
        ],
      },
    });
    expect(fiscalSalePayload({ ...cart, customerName: " Njeri " }, MAPPINGS, "CASH")).toMatchObject({ ok: true, payload: { customer: { name: "Njeri" } } });
  });

  it("names every line that has no eTIMS item, once each, instead of sending", () => {
    const cart = { ...EMPTY_CART, lines: [line("Salt", 1, 100), line("Sugar 1kg", 1, 100), line("Salt", 2, 100), line("Tea", 1, 100)] };
    expect(fiscalSalePayload(cart, MAPPINGS, "CASH")).toEqual({
      ok: false,
      message: "Salt: it has no eTIMS category yet. Call a manager to choose it here, with their PIN. Tea: it has no eTIMS category yet. Call a manager to choose it here, with their PIN.",
    });
  });

  it("credits the returned lines in the order sent, with their quantities", () => {
    const sale = { lines: [{ description: "Sugar 1kg", quantity: 2, unitPrice: 18_050, taxRateBps: 1600, itemId: "sugar" }, { description: "Milk 500ml", quantity: 3, unitPrice: 6_000, taxRateBps: 0 }] };
    const built = fiscalCreditPayload(sale, [{ invoiceLine: 1, quantity: 2 }, { invoiceLine: 0, quantity: 0.5 }], MAPPINGS);
    expect(built.ok && (built.payload.lines as { name: string; quantity: number; itemId?: string }[]).map((each) => [each.name, each.quantity, each.itemId])).toEqual([
      ["Milk 500ml", 2, undefined],
      ["Sugar 1kg", 0.5, "sugar"],
    ]);
    expect(fiscalCreditPayload(sale, [{ invoiceLine: 5, quantity: 1 }], MAPPINGS).ok).toBe(false);
  });
});

describe("the wait for KRA's signature", () => {
  const run = async (states: (string | null | Error)[]) => {
    let clock = 0;
    const kick = vi.fn();
    const asked: number[] = [];
    const signed = await waitForSignature({
      state: async () => {
        asked.push(clock);
        const next = states.length > 1 ? states.shift()! : states[0]!;
        if (next instanceof Error) throw next;
        return next;
      },
      kick,
      now: () => clock,
      sleep: async (ms) => {
        clock += ms;
      },
    });
    return { signed, kick, asked };
  };

  it.each([
    ["signed on the third look", ["PENDING", "SUBMITTED", "COMPLETED"], true, 3],
    ["refused", ["PENDING", "FAILED"], false, 2],
    ["no document", [null], false, 1],
    ["never signed within 8 seconds", ["PENDING"], false, 12],
    ["a failed read is waited past", [new Error("busy"), "COMPLETED"], true, 2],
  ] as const)("%s", async (_, states, signed, looks) => {
    const result = await run([...states]);
    expect(result.signed).toBe(signed);
    expect(result.kick).toHaveBeenCalledTimes(1);
    expect(result.asked).toHaveLength(looks);
    expect(result.asked[0]).toBe(SIGNATURE_POLL_MS);
  });
});

describe("the receipt's fiscal part", () => {
  it("lists the tax rows and the SCU information with its codes grouped by four, and marks a copy", () => {
    const lines = etimsReceiptLines(
      { invoiceNumber: "KRACU0100000123/45", serialNumber: "KRACU0100000123", cuDateTime: "2026-03-10 14:05:09", receiptNumber: "45", totalReceiptNumber: "120", internalData: "ABCDEFGHIJKL", receiptSignature: "WXYZ1234", taxSummary: [{ taxType: "B", taxable: 31_121, tax: 4_979 }] },
      32,
      (minor) => (minor / 100).toFixed(2),
      true,
      (text) => formatStampText(text, { day: () => "", time: () => "" }),
    );
    expect(lines).toEqual([
      "-".repeat(32),
      "B-16% 311.21               49.79",
      "-".repeat(32),
      "        SCU INFORMATION",
      "Date          10 Mar 2026, 14:05",
      "SCU ID           KRACU0100000123",
      "CU invoice no.",
      "              KRACU0100000123/45",
      "Receipt no.               45/120",
      "Internal data",
      "ABCD-EFGH-IJKL",
      "Receipt signature",
      "WXYZ-1234",
      "THIS IS NOT AN OFFICIAL RECEIPT",
    ]);
  });
});
