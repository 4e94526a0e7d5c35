// The VAT3 rows of a month: which analysis rows become rows, their cells, reversals
// inside and across months, and what goes to the summary instead of a file.
import type { EntryVat } from "./book-data";
import { entry, fakeCheck } from "./test-books";
import { vatPurchases, vatSales, type VatBook } from "./vat-files";

const ACME = { id: "c-acme", name: "Acme Ltd", taxId: " p051234567x " };
const WALKIN = { id: "c-walk", name: "Walk-in", taxId: null };
const BADPIN = { id: "c-bad", name: "Bad Pin Traders", taxId: "P05123" };
const KPLC = { id: "c-kplc", name: "Kenya Power", taxId: "P000000001A" };

const sale = (entryId: string, taxClass: EntryVat["taxClass"], rateBps: number, net: number, vat: number, more: Partial<EntryVat> = {}): EntryVat => ({
  entryId,
  kind: "sale",
  taxClass,
  rateBps,
  net,
  vat,
  ...more,
});
const purchase = (entryId: string, net: number, vat: number): EntryVat => ({ entryId, kind: "purchase", taxClass: "standard", rateBps: 1600, net, vat });

function book(parts: Partial<VatBook>): VatBook {
  return { vat: [], entries: [], contacts: [ACME, WALKIN, BADPIN, KPLC], invoices: [], creditNotes: [], evidence: [], ...parts };
}

describe("VAT sales rows", () => {
  it("writes an invoice to a customer with a PIN as its number, date, lines and normalised PIN, and keeps other classes in the summary", () => {
    const sales = vatSales(
      book({
        entries: [entry("e1", "2026-03-05", [["ar", 237_000]], { source: "invoice", sourceRef: "INV-0001", memo: "Invoice INV-0001 — Acme Ltd" })],
        invoices: [
          {
            id: "i1",
            number: "INV-0001",
            contactId: "c-acme",
            issueDate: "2026-03-04",
            entryId: "e1",
            lines: [{ description: "Maize flour" }, { description: " " }, { description: "Bread" }],
          },
        ],
        vat: [sale("e1", "standard", 1600, 200_000, 32_000), sale("e1", "zero_rated", 0, 5_000, 0), sale("e1", "non_vat", 0, 700, 0)],
      }),
    );
    expect(sales.rows).toEqual([
      {
        customerPin: "P051234567X",
        customerName: "Acme Ltd",
        invoiceDate: "2026-03-04",
        invoiceNumber: "INV-0001",
        description: "Maize flour; Bread",
        taxable: 200_000,
        vat: 32_000,
        rateBps: 1600,
      },
    ]);
    expect(sales.sectionB).toEqual({ count: 1, net: 200_000 });
    expect([sales.zeroRated, sales.exempt, sales.withoutPin]).toEqual([5_000, 0, 0]);
  });

  it("sends sales without a usable PIN to the typed total and 8% sales to Section D", () => {
    const sales = vatSales(
      book({
        entries: [
          entry("cash", "2026-03-02", [["bank", 11_600], ["sales", -10_000]], { memo: "Till", lines: [{ accountId: "bank", amount: 11_600, contactId: "c-walk" }] }),
          entry("bad", "2026-03-03", [["ar", 5_800]], { lines: [{ accountId: "ar", amount: 5_800, contactId: "c-bad" }] }),
          entry("manual", "2026-03-06", [["bank", 10_800]], { sourceRef: "R-7", memo: "Cooking gas", lines: [{ accountId: "bank", amount: 10_800, contactId: "c-acme" }] }),
          entry("ex", "2026-03-07", [["bank", 900]]),
        ],
        vat: [
          sale("cash", "standard", 1600, 10_000, 1_600),
          sale("bad", "standard", 1600, 5_000, 800),
          sale("manual", "reduced", 800, 10_000, 800),
          sale("ex", "exempt", 0, 900, 0),
        ],
      }),
    );
    expect(sales.withoutPin).toBe(15_000);
    expect(sales.withoutPinRates).toEqual([{ rateBps: 1600, net: 15_000, vat: 2_400 }]);
    expect(sales.exempt).toBe(900);
    expect(sales.sectionB).toEqual({ count: 0, net: 0 });
    expect(sales.sectionD).toEqual({ count: 1, net: 10_000 });
    expect(sales.rows).toEqual([
      {
        customerPin: "P051234567X",
        customerName: "Acme Ltd",
        invoiceDate: "2026-03-06",
        invoiceNumber: "R-7",
        description: "Cooking gas",
        taxable: 10_000,
        vat: 800,
        rateBps: 800,
      },
    ]);
  });

  it("gives a credit note the invoice it credits, drops an entry reversed in the month and negates an earlier one reversed in it", () => {
    const sales = vatSales(
      book({
        entries: [
          entry("cn", "2026-03-10", [["ar", -11_600]], { source: "credit_note" }),
          entry("gone", "2026-03-11", [["ar", 23_200]], { source: "invoice" }),
          entry("undo-gone", "2026-03-12", [["ar", -23_200]], { reversesId: "gone" }),
          entry("undo-feb", "2026-03-15", [["ar", -34_800]], { reversesId: "feb" }),
        ],
        invoices: [
          { id: "i-gone", number: "INV-0009", contactId: "c-acme", issueDate: "2026-03-11", entryId: "gone" },
          { id: "i-feb", number: "INV-0004", contactId: "c-acme", issueDate: "2026-02-20", entryId: "feb" },
        ],
        creditNotes: [{ id: "n1", number: "CN-0001", contactId: "c-acme", date: "2026-03-10", entryId: "cn", reason: "Damaged sacks" }],
        vat: [
          sale("cn", "standard", 1600, -10_000, -1_600, { creditsInvoice: "INV-0002", creditsInvoiceDate: "2026-02-01" }),
          sale("gone", "standard", 1600, 20_000, 3_200),
          sale("feb", "standard", 1600, 30_000, 4_800),
        ],
      }),
    );
    expect(sales.rows.map(({ invoiceNumber, invoiceDate, taxable, vat, relevantInvoiceNumber, relevantInvoiceDate, description }) => [
      invoiceNumber,
      invoiceDate,
      taxable,
      vat,
      relevantInvoiceNumber,
      relevantInvoiceDate,
      description,
    ])).toEqual([
      ["CN-0001", "2026-03-10", -10_000, -1_600, "INV-0002", "2026-02-01", "Damaged sacks"],
      ["INV-0004", "2026-03-15", -30_000, -4_800, "INV-0004", "2026-02-20", undefined],
    ]);
    expect(sales.sectionB).toEqual({ count: 2, net: -40_000 });
  });
});

describe("VAT purchase rows", () => {
  const entries = [
    entry("fuel", "2026-03-03", [["fuel", 10_000], ["vat-in", 1_600], ["bank", -11_600]], { memo: "Diesel" }),
    entry("power", "2026-03-08", [["power", 5_000], ["vat-in", 800], ["ap", -5_800]], {
      source: "bill",
      lines: [
        { accountId: "power", amount: 5_000 },
        { accountId: "ap", amount: -5_800, contactId: "c-kplc" },
      ],
    }),
    entry("noproof", "2026-03-09", [["rent", 20_000], ["vat-in", 3_200], ["bank", -23_200]]),
    entry("undo-jan", "2026-03-20", [["fuel", -1_000]], { reversesId: "jan" }),
  ];
  const evidence = [
    { entryId: "fuel", supplierName: " Rubis Kenya ", supplierTaxId: "p 051 234 567 x", invoiceRef: "KRAMW0040001", invoiceDate: "2026-03-02" },
    { entryId: "power", invoiceRef: "0040012345", invoiceDate: null },
    { entryId: "noproof", supplierName: "Landlord", supplierTaxId: null, invoiceRef: "ABC12345" },
    { entryId: "jan", supplierName: "Rubis Kenya", supplierTaxId: "P051234567X", invoiceRef: "KRAMW0030009", invoiceDate: "2026-01-28" },
  ];

  it("lists purchases with a supplier PIN and invoice number, takes the supplier from the bill's contact, and leaves the rest out with their VAT", () => {
    const found = vatPurchases(
      book({ entries, evidence, vat: [purchase("fuel", 10_000, 1_600), purchase("power", 5_000, 800), purchase("noproof", 20_000, 3_200), purchase("jan", 1_000, 160)] }),
      fakeCheck,
    );
    expect(found.rows).toEqual([
      {
        typeOfPurchase: "Local",
        supplierPin: "P051234567X",
        supplierName: "Rubis Kenya",
        invoiceDate: "2026-03-02",
        invoiceNumber: "KRAMW0040001",
        description: "Diesel",
        taxable: 10_000,
        vat: 1_600,
      },
      {
        typeOfPurchase: "Local",
        supplierPin: "P000000001A",
        supplierName: "Kenya Power",
        invoiceDate: "2026-03-08",
        invoiceNumber: "0040012345",
        taxable: 5_000,
        vat: 800,
      },
      {
        typeOfPurchase: "Local",
        supplierPin: "P051234567X",
        supplierName: "Rubis Kenya",
        invoiceDate: "2026-03-20",
        invoiceNumber: "KRAMW0030009",
        taxable: -1_000,
        vat: -160,
        relevantInvoiceNumber: "KRAMW0030009",
        relevantInvoiceDate: "2026-01-28",
      },
    ]);
    expect(found.inputVat).toBe(2_240);
    expect(found.leftOut).toEqual({ count: 1, vat: 3_200, purchases: [{ name: "Landlord", date: "2026-03-09", vat: 3_200, reason: "missing-pin" }] });
  });

  it("asks the check about the PIN and invoice only, never letting an account off", () => {
    const asked: (readonly string[] | null)[] = [];
    vatPurchases(book({ entries, evidence, vat: [purchase("fuel", 10_000, 1_600)] }), (input, codes) => {
      asked.push(codes);
      return fakeCheck(input, codes);
    });
    expect(asked).toEqual([[]]);
  });

  it("skips purchases without VAT and sales", () => {
    const found = vatPurchases(
      book({ entries, evidence, vat: [{ ...purchase("fuel", 10_000, 0), taxClass: "zero_rated", rateBps: 0 }, sale("fuel", "standard", 1600, 1, 1)] }),
      fakeCheck,
    );
    expect(found).toEqual({ rows: [], inputVat: 0, leftOut: { count: 0, vat: 0, purchases: [] } });
  });
});
