// @vitest-environment node
// The cash book's steps over a file's rows with the real readers module, as its
// worker runs them: the page is given each tab's first rows and its count, the rows
// stay where they were read, and the chosen tabs are read from there with their
// categories grouped.
import { readFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { serveBuiltModules, TEST_MODULE_URLS } from "@/wasm/test-modules";

vi.mock("@/wasm/asset-urls", () => TEST_MODULE_URLS);

const { importersCashBookLines, loadImporters } = await import("@/wasm/importers");
const { PREVIEW_ROWS, sheetTasks } = await import("./sheet-tasks");

const KES = { code: "KES", exponent: 2, symbol: "KSh" };
const encode = (text: string) => new TextEncoder().encode(text);

describe("the cash book's steps over a file's rows", () => {
  beforeAll(async () => {
    serveBuiltModules();
    await loadImporters();
  });
  afterAll(() => vi.unstubAllGlobals());

  it("give the page a tab's first rows and count, and read the whole tab from where it was read", () => {
    const lines = ["Date,Details,Category,Money in,Money out"];
    for (let n = 1; n <= 500; n += 1) lines.push(`${1 + (n % 28)}/01/2025,Line ${n},${n % 2 ? "Sales" : " sales "},${n % 2 ? "100" : ""},${n % 2 ? "" : "40"}`);
    const read = sheetTasks.readSheet({ name: "book.csv", bytes: encode(`${lines.join("\n")}\n`) }, KES, []);
    expect(read.tabs).toHaveLength(1);
    expect(read.tabs[0]!.rows).toHaveLength(PREVIEW_ROWS);
    expect(read.tabs[0]!.rows[0]).toEqual(["Date", "Details", "Category", "Money in", "Money out"]);
    expect(read.choices).toEqual([{ index: 0, name: "book", rows: 501, sameColumns: true }]);
    expect(read.mapping).toMatchObject({ headerRow: 0, date: 0, moneyIn: 3, moneyOut: 4, category: 2 });
    expect(read.monthly).toBeNull();

    const { book, groups } = sheetTasks.readBook([0], read.mapping!, KES, { mainTab: "book", dateOrder: "dmy" });
    expect(book).toMatchObject({ count: 500, range: { from: "2025-01-01", to: "2025-01-28" }, hasCategory: true, signFromCategory: false, skipped: [] });
    // One key per name however it is written: the two spellings are one group.
    expect(groups).toEqual([{ key: "sales", name: "Sales", count: 500, moneyIn: 2_500_000, moneyOut: 1_000_000, total: 3_500_000 }]);
    // Days 1 to 27 of the 500 rows' 28, each row on day 1 + n % 28.
    expect(sheetTasks.rowsBefore("2025-01-28")).toBe(500 - 17);
    // The import's arguments, the lines written where the rows are held.
    const fields = { moneyAccountId: "acc-cash", sourceFileName: "book.csv", sourceHash: "ab12" };
    const [request] = JSON.parse(new TextDecoder().decode(sheetTasks.importRequest({ sales: "acc-sales" }, {}, fields))) as [typeof fields & { lines: Record<string, unknown>[] }];
    expect(request).toMatchObject(fields);
    expect(request.lines).toHaveLength(500);
    expect(request.lines[0]).toEqual({ date: "2025-01-02", description: "Line 1", amount: 10_000, balance: null, reference: null, counterparty: null, source: "generic.table", categoryAccountId: "acc-sales" });
    expect(request.lines[1]).toMatchObject({ date: "2025-01-03", amount: -4_000, categoryAccountId: "acc-sales" });
  });

  it("hold no rows once the reading is left, however often the file was read", () => {
    const bytes = encode("Date,Details,Amount\n01/02/2025,Tea,-40\n02/02/2025,Sales,900\n");
    // More readings than the module holds tables at once: each step lets its tables go.
    for (let n = 0; n < 6; n += 1) {
      const read = sheetTasks.readSheet({ name: "book.csv", bytes }, KES, []);
      expect(sheetTasks.readBook([0], read.mapping!, KES, { mainTab: "book", dateOrder: "dmy" }).book.count).toBe(2);
    }
    sheetTasks.leave();
    const fields = { moneyAccountId: "acc-cash", sourceFileName: "book.csv", sourceHash: "ab12" };
    const gone = "The file's rows are no longer at hand. Choose the file again.";
    expect(() => sheetTasks.readBook([0], { headerRow: 0, date: 0, description: 1, amount: 2 }, KES, { mainTab: "book", dateOrder: "dmy" })).toThrow(gone);
    expect(() => sheetTasks.rowsBefore("2025-03-01")).toThrow(gone);
    expect(() => sheetTasks.importRequest({}, {}, fields)).toThrow(gone);
    // The module's refusal of the lines is thrown in its words, as every call's is.
    expect(() => importersCashBookLines(999_999, [])).toThrow(gone);
    // A new reading drops the last one's book as it starts.
    sheetTasks.readSheet({ name: "book.csv", bytes }, KES, []);
    expect(() => sheetTasks.importRequest({}, {}, fields)).toThrow(gone);
  });

  it("find a saved mapping's header among a tab's first rows, and tell the tabs that share it", () => {
    const bytes = new Uint8Array(readFileSync(path.resolve(__dirname, "../../../../../tests/fixtures/cashbook/cash-book.xlsx")));
    const read = sheetTasks.readSheet({ name: "cash-book.xlsx", bytes }, KES, []);
    expect(read.choices.map((choice) => [choice.name, choice.sameColumns])).toEqual([
      ["Jan", true],
      ["Feb", true],
      ["Notes", false],
    ]);
    const header = read.tabs[read.main]!.rows[read.headerRow]!;
    const saved = [{ signature: header.map((cell) => cell.trim().toLowerCase()).join("|"), mapping: { ...read.mapping!, headerRow: 0 } }];
    expect(sheetTasks.readSheet({ name: "cash-book.xlsx", bytes }, KES, saved).mapping).toEqual({ ...read.mapping!, headerRow: read.headerRow });
  });
  // A cash book's Dr/Cr marker, in its column or after the amount, from a CSV and the
  // workbook LibreOffice saves of it: Dr is money in, unless the sheet's balance shows
  // a bank's way, when that way is offered for the user to confirm; without a balance
  // the book's way is read and the user asked to confirm it.
  const SIGN_RULE = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../../../../../tests/fixtures/statements/sign-rule");
  it.each(["cash-marker-column", "cash-in-cell", "cash-marker-no-balance", "cash-marker-bank-way"].flatMap((name) => [`${name}.csv`, `${name}.xlsx`]))(
    "read %s's Dr/Cr the way the book goes",
    (file) => {
      const read = sheetTasks.readSheet({ name: file, bytes: new Uint8Array(readFileSync(path.join(SIGN_RULE, file))) }, KES, []);
      expect(read.mapping?.sidesUntold === true).toBe(file.startsWith("cash-marker-bank-way") || file.startsWith("cash-marker-no-balance"));
      const { groups } = sheetTasks.readBook([0], read.mapping!, KES, { mainTab: read.choices[0]!.name, dateOrder: "dmy" });
      expect(groups.reduce((sum, group) => sum + group.moneyIn, 0)).toBe(85_000);
      expect(groups.reduce((sum, group) => sum + group.moneyOut, 0)).toBe(32_050);
    },
  );
});
