// The accountant pack over the real core module and a stand-in engine client: the
// files in their order, read back by zip and PDF tools, the workbook's sheets, the
// summary file and its month, what is left out, the export record and the row cap.
// @vitest-environment node
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { serveBuiltModules, TEST_MODULE_URLS } from "@/wasm/test-modules";

vi.mock("@/wasm/asset-urls", () => TEST_MODULE_URLS);

const { loadCoreModule } = await import("@/wasm/core");
const { buildAccountantPack } = await import("./build-pack");
const { generalLedgerSheet, reportSheet, balanceSheetReport, trialBalanceReport, TRIAL_BALANCE_UNBALANCED } = await import("./pack-reports");
const { TOO_MANY_ROWS } = await import("@/kit/export/run-export");
const { makeMoney } = await import("@/kit");
const { writeWorkbook } = await import("@/kit/export/xlsx");

const ACCOUNTS = [
  { id: "cash", code: "1000", name: "Cash on hand", type: "asset" },
  { id: "petty", code: "900", name: "Petty cash", type: "asset" },
  { id: "capital", code: "3000", name: "Owner's capital", type: "equity" },
  { id: "sales", code: "4000", name: "Sales", type: "income", taxTag: "ke.turnover" },
  { id: "rent", code: "6000", name: "Rent", type: "expense" },
] as const;

const ENTRIES = [
  // Before the pack's period: read for the tax working's history, left out of the ledger.
  { id: "e0", seq: 0, date: "2024-02-20", source: "manual", memo: "February takings", lines: [{ accountId: "cash", amount: 1_000_000 }, { accountId: "sales", amount: -1_000_000 }] },
  { id: "e2", seq: 2, date: "2024-03-02", source: "manual", memo: "Rent for March", lines: [{ accountId: "rent", amount: 2_000_000 }, { accountId: "cash", amount: -2_000_000 }] },
  {
    id: "e1",
    seq: 1,
    date: "2024-03-01",
    source: "manual",
    memo: "Takings",
    lines: [
      { accountId: "cash", amount: 5_000_050, memo: "=cmd|' /C calc'!A0" },
      { accountId: "sales", amount: -5_000_050 },
    ],
  },
];

function books(overrides: Record<string, (...args: unknown[]) => Promise<unknown>> = {}) {
  const calls = {
    status: vi.fn(async () => ({ businessId: "x", company: { name: "Mama Mboga Stores", packId: "ke", currency: "KES", fiscalYearStart: "01-01" } })),
    listAccounts: vi.fn(async () => ACCOUNTS),
    balances: vi.fn(async (period: { from?: string }) =>
      period.from
        ? [
            { accountId: "cash", signed: 3_000_050 },
            { accountId: "sales", signed: -5_000_050 },
            { accountId: "rent", signed: 2_000_000 },
          ]
        : [
            { accountId: "cash", signed: 13_000_050 },
            { accountId: "petty", signed: 50_000 },
            { accountId: "capital", signed: -10_050_000 },
            { accountId: "sales", signed: -5_000_050 },
            { accountId: "rent", signed: 2_000_000 },
          ],
    ),
    listEntries: vi.fn(async () => ENTRIES),
    inputVatLeftOut: vi.fn(async () => []),
    getBusinessProfile: vi.fn(async () => ({ vatRegistered: false })),
    agedReceivables: vi.fn(async () => ({
      asAt: "2024-03-10",
      customers: [{ contactId: "c1", customerName: "Wanjiru Kamau", buckets: [100_000, 0, 50_000, 0, 0], outstanding: 150_000 }],
      outstanding: 150_000,
    })),
    agedPayables: vi.fn(async () => ({
      asAt: "2024-03-10",
      suppliers: [{ contactId: "s1", supplierName: "Unga Millers", current: 0, days1To30: 70_000, days31To60: 0, days61To90: 0, days90Plus: 5_000, outstanding: 75_000, credit: 0, netPayable: 75_000 }],
      outstanding: 75_000,
    })),
    practiceSummary: vi.fn(async (query: { periodEnd: string }) => ({ periodEnd: query.periodEnd, today: "2024-03-10", locked: false })),
    recordExport: vi.fn(async () => ({ used: 1, cap: 50 })),
    ...overrides,
  };
  return calls as typeof calls & Record<string, ReturnType<typeof vi.fn>>;
}

const NOW = new Date(2024, 2, 10, 9, 30, 12);
const REQUEST = { label: "2024-03-01 to 2024-03-15", from: "2024-03-01", to: "2024-03-15" };

interface Unpacked {
  names: string[];
  text(name: string): string;
  pdf(name: string): string;
  extract(name: string): string;
  test: string;
}

const folders: string[] = [];
afterAll(() => folders.forEach((folder) => rmSync(folder, { recursive: true, force: true })));

function writeTemp(bytes: Uint8Array, name = "file.zip"): string {
  const folder = mkdtempSync(join(tmpdir(), "pack-test-"));
  folders.push(folder);
  const path = join(folder, name);
  writeFileSync(path, bytes);
  return path;
}

async function unpack(file: File): Promise<Unpacked> {
  const zip = writeTemp(new Uint8Array(await file.arrayBuffer()), file.name);
  const test = execFileSync("unzip", ["-t", zip], { encoding: "utf8" });
  const names = execFileSync("unzip", ["-Z1", zip], { encoding: "utf8" }).trim().split("\n");
  const text = (name: string) => execFileSync("unzip", ["-p", zip, name], { encoding: "utf8", maxBuffer: 64 * 1024 * 1024 });
  const extract = (name: string) => writeTemp(execFileSync("unzip", ["-p", zip, name], { maxBuffer: 64 * 1024 * 1024 }), name);
  const pdf = (name: string) => execFileSync("pdftotext", ["-layout", extract(name), "-"], { encoding: "utf8" });
  return { names, text, pdf, extract, test };
}

beforeAll(async () => {
  serveBuiltModules();
  await loadCoreModule();
});
afterAll(() => vi.unstubAllGlobals());

describe("the accountant pack", () => {
  let engine: ReturnType<typeof books>;
  let pack: Unpacked;
  let file: File;

  beforeAll(async () => {
    engine = books();
    file = await buildAccountantPack(REQUEST, { books: engine as never, today: "2024-03-10", now: () => NOW, businessId: "abcdefgh23456789" });
    pack = await unpack(file);
  });

  it("is one zip named after the business and the period's end, its files in the listed order", () => {
    expect(file.name).toBe("tavoro-mama-mboga-stores-for-accountant-2024-03-15.zip");
    expect(file.type).toBe("application/zip");
    expect(pack.test).toMatch(/No errors detected/);
    expect(pack.names).toEqual([
      "1-trial-balance.pdf",
      "2-profit-and-loss.pdf",
      "3-balance-sheet.pdf",
      "4-tax-working.pdf",
      "5-aged-receivables.pdf",
      "6-aged-payables.pdf",
      "7-reports-and-general-ledger.xlsx",
      "practice.json",
    ]);
  });

  it("reads balances to the end and for the period, the entries to the end, and ageing at today", () => {
    expect(engine.balances.mock.calls).toEqual([[{ to: "2024-03-15" }], [{ from: "2024-03-01", to: "2024-03-15" }]]);
    expect(engine.listEntries.mock.calls).toEqual([[{ to: "2024-03-15" }]]);
    expect(engine.inputVatLeftOut.mock.calls).toEqual([["2024-03-15"]]);
    expect(engine.agedReceivables.mock.calls).toEqual([[{ asAt: "2024-03-10" }]]);
    expect(engine.agedPayables.mock.calls).toEqual([[{ asAt: "2024-03-10" }]]);
  });

  it("carries the summary of the last whole month with the business's lineage", () => {
    expect(engine.practiceSummary.mock.calls).toEqual([[{ periodEnd: "2024-02-29" }]]);
    expect(JSON.parse(pack.text("practice.json"))).toEqual({
      kind: "tavoro.practice",
      v: 1,
      lineage: "abcdefgh23456789",
      name: "Mama Mboga Stores",
      packId: "ke",
      madeAt: NOW.toISOString(),
      period: { from: "2024-03-01", to: "2024-03-15" },
      summary: { periodEnd: "2024-02-29", today: "2024-03-10", locked: false },
    });
  });

  it("notes the export in the book with the workbook's data rows", () => {
    // Trial balance 5 + totals, P&L 2 + 3 totals, balance sheet 4 (earnings included) + 3 totals, the tax working's 3 lines,
    // ageing 2 × (1 + totals), ledger 4 + totals.
    expect(engine.recordExport.mock.calls).toEqual([[{ kind: "pack.accountant", format: "zip", from: "2024-03-01", to: "2024-03-15", rows: 6 + 5 + 7 + 3 + 4 + 5 }]]);
  });

  it("works the pack's turnover tax for the period over the book's entries", () => {
    // The business is not VAT-registered: turnover tax applies, and February's takings count only in the last 12 months.
    const tax = pack.pdf("4-tax-working.pdf");
    expect(tax).toContain("Turnover tax: March 2024 · due 20 Apr 2024");
    expect(tax).toMatch(/Gross turnover for the period\s+KSh 50,000\.50/);
    expect(tax).toContain("Last 12 months' turnover (KSh 60,000.50)");
    expect(tax).not.toContain("VAT:");
  });

  it("prints each report with exact money, codes in number order and the earnings line without a code", () => {
    const trial = pack.pdf("1-trial-balance.pdf");
    expect(trial).toContain("Mama Mboga Stores");
    expect(trial).toContain("As at 15 Mar 2024");
    expect(trial).toMatch(/900\s+Petty cash\s+KSh 500\.00/);
    expect(trial.indexOf("Petty cash")).toBeLessThan(trial.indexOf("Cash on hand"));
    expect(trial).toMatch(/Totals\s+KSh 150,500\.50\s+KSh 150,500\.50/);
    expect(trial).not.toContain("does not balance");
    const pnl = pack.pdf("2-profit-and-loss.pdf");
    expect(pnl).toContain("2024-03-01 to 2024-03-15");
    expect(pnl, "a label of dates is not repeated in brackets").not.toContain("(2024-03-01");
    expect(pnl).toMatch(/Total income\s+KSh 50,000\.50/);
    expect(pnl).toMatch(/Net profit\s+KSh 30,000\.50/);
    const sheet = pack.pdf("3-balance-sheet.pdf");
    expect(sheet).toMatch(/\n\s*Retained & current earnings\s+KSh 30,000\.50/);
    expect(sheet).toMatch(/Total equity\s+KSh 130,500\.50/);
    const receivables = pack.pdf("5-aged-receivables.pdf");
    expect(receivables).toMatch(/Customer\s+Not yet due\s+1–30 days\s+31–60 days\s+61–90 days\s+Over 90 days\s+Total/);
    expect(receivables).toMatch(/Wanjiru Kamau\s+KSh 1,000\.00\s+KSh 0\.00\s+KSh 500\.00/);
    expect(pack.pdf("6-aged-payables.pdf")).toMatch(/Totals\s+KSh 0\.00\s+KSh 700\.00\s+KSh 0\.00\s+KSh 0\.00\s+KSh 50\.00\s+KSh 750\.00/);
  });

  it("puts every report and the general ledger in the workbook, money in major units and formulas made text", () => {
    const workbook = pack.extract("7-reports-and-general-ledger.xlsx");
    expect(execFileSync("unzip", ["-t", workbook], { encoding: "utf8" })).toMatch(/No errors detected/);
    const part = (name: string) => execFileSync("unzip", ["-p", workbook, name], { encoding: "utf8" });
    const sheetNames = [...part("xl/workbook.xml").matchAll(/<sheet name="([^"]+)"/g)].map((match) => match[1]);
    expect(sheetNames).toEqual(["Trial balance", "Profit and loss", "Balance sheet", "Tax working", "Aged receivables", "Aged payables", "General ledger"]);
    const cells = (xml: string) =>
      [...xml.matchAll(/<row r="(\d+)">(.*?)<\/row>/g)].map(([, , row]) =>
        [...row!.matchAll(/<c r="[A-Z]+\d+"[^>]*>(?:<v>([^<]*)<\/v>|<is><t[^>]*>([^<]*)<\/t><\/is>)<\/c>/g)].map((cell) =>
          cell[1] !== undefined ? Number(cell[1]) : cell[2]!.replace(/&apos;|&#39;/g, "'").replace(/&amp;/g, "&").replace(/&quot;/g, '"'),
        ),
      );
    const trial = cells(part("xl/worksheets/sheet1.xml"));
    expect(trial.slice(0, 5)).toEqual([["Trial balance"], ["As at 15 Mar 2024"], [], ["Code", "Account", "Debit", "Credit"], ["900", "Petty cash", 500]]);
    const ledger = cells(part("xl/worksheets/sheet7.xml"));
    expect(ledger).toEqual([
      ["General ledger"],
      ["2024-03-01 to 2024-03-15"],
      [],
      ["Date", "Entry", "Details", "Code", "Account", "Debit", "Credit"],
      ["2024-03-01", 1, "'=cmd|' /C calc'!A0", "1000", "Cash on hand", 50000.5],
      ["2024-03-01", 1, "Takings", "4000", "Sales", 50000.5],
      ["2024-03-02", 2, "Rent for March", "6000", "Rent", 20000],
      ["2024-03-02", 2, "Rent for March", "1000", "Cash on hand", 20000],
      ["Totals", 70000.5, 70000.5],
    ]);
    // Empty cells are not written: the credit of a debit line is simply absent.
    expect(part("xl/worksheets/sheet7.xml")).toContain('<c r="G6"');
    expect(part("xl/worksheets/sheet7.xml")).not.toContain('<c r="G5"');
  });
});

describe("what the pack leaves out", () => {
  it("drops the summary when it cannot be read, and the ageing that is not offered", async () => {
    const engine = books({ practiceSummary: vi.fn(async () => Promise.reject(new Error("periodEnd must be the last day of a month"))) });
    const offers = (method: string) => method !== "agedPayables";
    const file = await buildAccountantPack(
      { label: "January 2024", from: "2024-01-01", to: "2024-01-31" },
      { books: engine as never, offers, today: "2024-03-10", now: () => NOW, businessId: "abcdefgh23456789" },
    );
    const pack = await unpack(file);
    expect(pack.names).toEqual(["1-trial-balance.pdf", "2-profit-and-loss.pdf", "3-balance-sheet.pdf", "4-tax-working.pdf", "5-aged-receivables.pdf", "7-reports-and-general-ledger.xlsx"]);
    expect(engine.agedPayables).not.toHaveBeenCalled();
    expect(engine.practiceSummary.mock.calls).toEqual([[{ periodEnd: "2024-01-31" }]]);
    expect(engine.agedReceivables.mock.calls).toEqual([[{ asAt: "2024-01-31" }]]);
    expect(pack.pdf("2-profit-and-loss.pdf")).toContain("January 2024 (2024-01-01 to 2024-01-31)");
  });

  it("refuses books without a company before reading anything else", async () => {
    const engine = books({ status: vi.fn(async () => ({ company: null })) });
    await expect(buildAccountantPack(REQUEST, { books: engine as never })).rejects.toThrow("No books are open");
    expect(engine.listEntries).not.toHaveBeenCalled();
    expect(engine.recordExport).not.toHaveBeenCalled();
  });

  it("refuses a ledger past the sheet's rows before anything is recorded", async () => {
    // 49,996 lines with the ledger's title, period, empty row, labels and totals make 50,001 rows.
    const lines = Array.from({ length: 49_996 / 2 }, (_, i) => ({
      id: `e${i}`,
      seq: i + 1,
      date: "2024-03-05",
      memo: "Sale",
      lines: [{ accountId: "cash", amount: 100 }, { accountId: "sales", amount: -100 }],
    }));
    const engine = books({ listEntries: vi.fn(async () => lines) });
    await expect(buildAccountantPack(REQUEST, { books: engine as never, today: "2024-03-10", businessId: "abcdefgh23456789" })).rejects.toThrow(TOO_MANY_ROWS);
    expect(engine.recordExport).not.toHaveBeenCalled();
    const currency = makeMoney("KES").currency;
    const fits = generalLedgerSheet(lines.slice(1).concat([{ ...lines[0]!, lines: [lines[0]!.lines[0]!] }]), ACCOUNTS, "March", currency);
    expect(fits.sheet.rows.length).toBe(50_000);
  });
});

describe("the reports' own rules", () => {
  it("notes a trial balance that does not balance", () => {
    const report = trialBalanceReport(ACCOUNTS, [{ accountId: "cash", signed: 100 }], "31 Jan 2024");
    const rows = report.doc.tables[0]!.rows;
    expect(rows.at(-1)).toEqual({ cells: [TRIAL_BALANCE_UNBALANCED], style: "note" });
    expect(rows.at(-2)).toEqual({ cells: ["Totals", null, 100, 0], style: "total" });
  });

  it("cuts sheet names to 31 characters and keeps the earnings line last", () => {
    const currency = makeMoney("KES").currency;
    const report = balanceSheetReport(ACCOUNTS, [{ accountId: "cash", signed: 100 }, { accountId: "sales", signed: -100 }], "31 Jan 2024");
    const equity = report.doc.tables[0]!.rows.filter((row) => row.cells[1] === "Retained & current earnings");
    expect(equity).toEqual([{ cells: [null, "Retained & current earnings", 100] }]);
    const long = reportSheet({ ...report.doc, title: "A balance sheet with a title far too long for a sheet" }, currency);
    expect(long.rows[0]).toEqual(["A balance sheet with a title far too long for a sheet"]);
    const xml = new TextDecoder().decode(
      // The workbook writer names the sheet; only the cut name reaches the file.
      execFileSync("unzip", ["-p", writeTemp(writeWorkbook([long])), "xl/workbook.xml"]),
    );
    expect(xml).toContain('<sheet name="A balance sheet with a title fa"');
  });
});
