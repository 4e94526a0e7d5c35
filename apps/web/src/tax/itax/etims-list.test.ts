// The eTIMS purchases list of a month and its summary: which entries are purchases,
// which checks let one in, why the others stay out, and the order of the rows.
import { etimsList } from "./etims-list";
import { etimsSummary } from "./summaries";
import { ACCOUNTS, entry, fakeCheck } from "./test-books";

const PIN = "P051234567X";

const entries = [
  entry("late", "2026-03-21", [["power", 4_000], ["bank", -4_000]], { memo: "Tokens" }),
  entry("split", "2026-03-05", [["fuel", 3_000], ["power", 2_000], ["vat-in", 800], ["bank", -5_800]], { memo: "  " }),
  entry("reversed", "2026-03-06", [["fuel", 9_000], ["bank", -9_000]]),
  entry("undo", "2026-03-07", [["fuel", -9_000], ["bank", 9_000]], { reversesId: "reversed" }),
  entry("stock", "2026-03-08", [["fuel", 1_000], ["bank", -1_000]], { source: "stock" }),
  entry("refund", "2026-03-09", [["fuel", -500], ["bank", 500]]),
  entry("wages", "2026-03-10", [["wages", 50_000], ["bank", -50_000]]),
  entry("farmer", "2026-03-11", [["fuel", 700], ["bank", -700]]),
  entry("nopin", "2026-03-12", [["rent", 20_000], ["bank", -20_000]]),
  entry("badpin", "2026-03-13", [["rent", 20_000], ["bank", -20_000]]),
  entry("noinvoice", "2026-03-14", [["rent", 20_000], ["bank", -20_000]]),
  entry("badinvoice", "2026-03-15", [["rent", 20_000], ["bank", -20_000]]),
];
const evidence = [
  { entryId: "late", supplierName: "KPLC", supplierTaxId: "P000000001A", invoiceRef: "0040099999", invoiceDate: "2026-03-20" },
  { entryId: "split", supplierName: " Rubis ", supplierTaxId: PIN, invoiceRef: "KRAMW0040001" },
  { entryId: "reversed", supplierName: "Rubis", supplierTaxId: PIN, invoiceRef: "KRAMW0040002" },
  { entryId: "stock", supplierName: "Rubis", supplierTaxId: PIN, invoiceRef: "KRAMW0040003" },
  { entryId: "farmer", supplierName: "Mama Njeri", informalSeller: true, supplierTaxId: PIN, invoiceRef: "KRAMW0040004" },
  { entryId: "badpin", supplierTaxId: "P0512", invoiceRef: "ABC12345" },
  { entryId: "noinvoice", supplierTaxId: PIN },
  { entryId: "badinvoice", supplierTaxId: PIN, invoiceRef: "#12" },
];

describe("eTIMS purchases list", () => {
  const list = etimsList({ entries, accounts: ACCOUNTS, evidence, vat: [], contacts: [] }, fakeCheck);

  it("lists checked purchases oldest first, a split purchase once with its lines' sum", () => {
    expect(list.rows).toEqual([
      { supplierPin: PIN, supplierName: "Rubis", invoiceDate: "2026-03-05", invoiceNumber: "KRAMW0040001", description: "Transport & fuel", amount: 5_000 },
      { supplierPin: "P000000001A", supplierName: "KPLC", invoiceDate: "2026-03-20", invoiceNumber: "0040099999", description: "Tokens", amount: 4_000 },
    ]);
  });

  it("counts why the others are left out, reversals, stock and refunds not among them", () => {
    expect(list.leftOut).toEqual({ noInvoice: 2, badPin: 2, informal: 1, exempt: 1 });
    expect(etimsSummary(list.rows.length, list.leftOut)).toEqual([
      "2 purchases with a checked eTIMS invoice and supplier PIN.",
      "Left out: 2 without an eTIMS invoice number yet, 2 with a missing or wrong supplier PIN, 1 from informal sellers (their buyer-initiated invoices are already on KRA's system), 1 that doesn't need one",
    ]);
  });

  it("lists stock bought on a bill as Section F claims it, with the PIN and name of the supplier on the entry", () => {
    // Fifty bags through Stock in: the stock and its VAT on credit; the PIN typed on the supplier only.
    const bill = entry("stock-bill", "2026-03-16", [["stock", 750_000], ["vat-in", 120_000], ["ap", -870_000]], { source: "stock" });
    bill.lines[2]!.contactId = "unga";
    // A stock count moves stock too, and is no purchase.
    const count = entry("count", "2026-03-17", [["stock", 5_000], ["losses", -5_000]], { source: "stock" });
    const book = {
      entries: [bill, count],
      accounts: ACCOUNTS,
      evidence: [{ entryId: "stock-bill", invoiceRef: "KRAMW0012026000321" }],
      vat: [{ entryId: "stock-bill", kind: "purchase" as const, taxClass: "standard" as const, rateBps: 1600, net: 750_000, vat: 120_000 }],
      contacts: [{ id: "unga", name: "Unga Distributors", taxId: PIN }],
    };
    expect(etimsList(book, fakeCheck).rows).toEqual([
      { supplierPin: PIN, supplierName: "Unga Distributors", invoiceDate: "2026-03-16", invoiceNumber: "KRAMW0012026000321", description: "Stock (inventory)", amount: 750_000 },
    ]);
  });

  it("asks the check with the purchase's account code and the pack's own exempt accounts", () => {
    const asked: [string | undefined, readonly string[] | null][] = [];
    etimsList({ entries: [entries[6]!], accounts: ACCOUNTS, evidence, vat: [], contacts: [] }, (input, codes) => {
      asked.push([input.accountCode, codes]);
      return fakeCheck(input, codes);
    });
    expect(asked).toEqual([["6100", null]]);
  });

  it.each([
    [0, { noInvoice: 0, badPin: 0, informal: 0, exempt: 0 }, ["No purchases this month have a checked eTIMS invoice and supplier PIN yet."]],
    [1, { noInvoice: 0, badPin: 0, informal: 0, exempt: 3 }, ["1 purchase with a checked eTIMS invoice and supplier PIN.", "Left out: 3 that don't need one"]],
    [
      0,
      { noInvoice: 1, badPin: 0, informal: 2, exempt: 0 },
      [
        "No purchases this month have a checked eTIMS invoice and supplier PIN yet.",
        "Left out: 1 without an eTIMS invoice number yet, 2 from informal sellers (their buyer-initiated invoices are already on KRA's system)",
      ],
    ],
  ])("summarises %i included with %o left out", (included, leftOut, lines) => {
    expect(etimsSummary(included, leftOut)).toEqual(lines);
  });
});
