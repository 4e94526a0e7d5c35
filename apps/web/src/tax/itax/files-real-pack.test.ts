// @vitest-environment node
// The assembled rows through the real Kenyan pack builders of the core module: a
// month's Section B with a credit note, Section F with a reversal from an earlier
// month, and the eTIMS purchases list, byte for byte.
import { serveBuiltModules, TEST_MODULE_URLS } from "@/wasm/test-modules";
import { entry } from "./test-books";

vi.mock("@/wasm/asset-urls", () => TEST_MODULE_URLS);

const { loadCoreModule } = await import("@/wasm/core");
const { packBuilders } = await import("./builders");
const { etimsFile, vatFiles, workingAccounts, WORKSHEETS, worksheetFile, worksheetSummary } = await import("./files");
const { computeOption } = await import("@/workings/compute");
const { ACCOUNTS } = await import("./test-books");

beforeAll(async () => {
  serveBuiltModules();
  await loadCoreModule();
});
afterAll(() => vi.unstubAllGlobals());

const PIN = "P051234567X";
const MARCH = { from: "2026-03-01", to: "2026-03-31" };
const money = (minor: number) => String(minor);

describe("iTax files through the pack's builders", () => {
  const book = {
    entries: [
      entry("inv", "2026-03-05", [["ar", 116_000]], { source: "invoice" }),
      entry("cn", "2026-03-09", [["ar", -11_600]], { source: "credit_note" }),
      entry("undo", "2026-03-20", [["fuel", -1_000]], { reversesId: "feb-fuel" }),
    ],
    vat: [
      { entryId: "inv", kind: "sale" as const, taxClass: "standard" as const, rateBps: 1600, net: 100_000, vat: 16_000 },
      { entryId: "cn", kind: "sale" as const, taxClass: "standard" as const, rateBps: 1600, net: -10_000, vat: -1_600, creditsInvoice: "INV-0001", creditsInvoiceDate: "2026-03-05" },
      { entryId: "feb-fuel", kind: "purchase" as const, taxClass: "standard" as const, rateBps: 1600, net: 1_000, vat: 160 },
    ],
    contacts: [{ id: "c1", name: "=Acme Ltd", taxId: PIN }],
    invoices: [{ id: "i1", number: "INV-0001", contactId: "c1", issueDate: "2026-03-05", entryId: "inv", lines: [{ description: "Maize flour" }] }],
    creditNotes: [{ id: "n1", number: "CN-0001", contactId: "c1", date: "2026-03-09", entryId: "cn", reason: "Returned sacks" }],
    evidence: [{ entryId: "feb-fuel", supplierName: "Rubis", supplierTaxId: PIN, invoiceRef: "KRAMW0030009", invoiceDate: "2026-02-27" }],
  };
  const csv = (stem: string) => vatFiles(book, MARCH, packBuilders, money).find((file) => file.stem === stem)!.csv();

  it("writes Section B rows after KRA's header, the credit note naming its invoice and a formula-like name guarded", () => {
    const lines = csv("vat3-section-b-sales").split("\r\n");
    expect(lines.slice(1)).toEqual([
      `"${PIN}","'=Acme Ltd","","05/03/2026","INV-0001","Maize flour","1000.00","160.00","",""`,
      `"${PIN}","'=Acme Ltd","","09/03/2026","CN-0001","Returned sacks","-100.00","-16.00","INV-0001","05/03/2026"`,
      "",
    ]);
    expect(lines[0]!.startsWith('"PIN of Purchaser"')).toBe(true);
  });

  it("writes an earlier purchase reversed this month as a negative local purchase", () => {
    expect(csv("vat3-section-f-purchases").split("\r\n").slice(1)).toEqual([
      `"Local","${PIN}","Rubis","20/03/2026","KRAMW0030009","","","-10.00","-1.60","KRAMW0030009","27/02/2026"`,
      "",
    ]);
  });

  it("lists a checked purchase in the eTIMS purchases list", () => {
    const file = etimsFile(
      {
        entries: [entry("power", "2026-03-08", [["power", 5_000], ["bank", -5_000]], { memo: "Tokens" })],
        accounts: ACCOUNTS,
        evidence: [{ entryId: "power", supplierName: "KPLC", supplierTaxId: "P000000001A", invoiceRef: "0040099999" }],
        vat: [],
        contacts: [],
      },
      MARCH,
      packBuilders,
    );
    expect(file.rows).toBe(1);
    expect(file.csv().split("\r\n").slice(1)).toEqual([`"P000000001A","KPLC","08/03/2026","0040099999","Tokens","50.00"`, ""]);
  });

  it("works the turnover tax worksheet out of the month's balances and writes it with its summary", async () => {
    const sheet = WORKSHEETS["ke.tot"];
    const march = [
      { accountId: "sales", signed: -1_000_000 },
      { accountId: "bank", signed: 1_000_000 },
    ];
    const context = {
      accounts: workingAccounts(ACCOUNTS),
      booksStart: "2026-01-01",
      compute: packBuilders.working,
      readBalances: async (segment: { from?: string }) => (segment.from === MARCH.from ? march : []),
    };
    const option = { id: MARCH.from, label: "March 2026", period: MARCH, full: MARCH, current: false };
    const { result } = await computeOption(context, { id: sheet.workingId, periodKind: "month" }, option);
    if (!result) throw new Error("the pack has rules for March 2026");
    const summary = worksheetSummary(sheet.workingId, result, 0, money);
    expect(summary).toEqual(["Gross sales 1000000, TOT 15000."]);
    const csv = worksheetFile(sheet, result, summary, { business: "Mama Mboga", pin: "A123456789B", period: MARCH, builders: packBuilders }).csv();
    const lines = csv.split("\r\n");
    expect(lines).toContain('"Gross sales 1000000, TOT 15000."');
    expect(lines).toContain('"Where on iTax","Turnover Tax return on iTax"');
    expect(lines).toContain('"TOT payable","150.00",""');
  });
});
