// @vitest-environment node
// Every screen's read of a user's file goes through the readers' worker: the page
// says it is reading and answers while a large file is read. The module's page-side
// whole-file reads fail here, so a reader that still used one would fail its case.
import { readBudgetFile } from "@/budgets/editor/read-budget-file";
import { packReaders } from "@/bank/import/readers";
import { readRows } from "@/contacts/contacts-import";
import { readItemFile } from "@/stock/import/read-item-file";
import { readSwitchFile } from "@/switching/files/read-switch-file";
import * as importers from "@/wasm/importers";

const ROWS = [
  ["Date", "Details", "Amount"],
  ["2026-01-02", "Rent", "-100"],
];

vi.mock("@/wasm/importers", async (importOriginal) => {
  const onPage = () => {
    throw new Error("a whole file read on the page");
  };
  return {
    ...(await importOriginal<object>()),
    loadImporters: vi.fn(async () => {}),
    importersReadSpreadsheet: onPage,
    importersParseCsv: onPage,
    importersReadSwitchFile: onPage,
    importersReadSpreadsheetAway: vi.fn(async () => [{ name: "Sheet1", rows: ROWS }]),
    importersParseCsvAway: vi.fn(async () => ROWS),
    importersReadSwitchFileAway: vi.fn(async (input: { name: string }, system: string) => ({ system, kinds: [], name: input.name })),
    importersGuessMapping: () => null,
    importersGuessSheetMapping: () => null,
    importersSheetSignature: (row: string[]) => row.join("|"),
    importersReadMonthlySummary: () => null,
    importersDetectBank: () => false,
    keImporterDetect: () => false,
  };
});

const mocked = vi.mocked(importers);
const KES = { code: "KES", exponent: 2, symbol: "KSh" };
const bytes = new TextEncoder().encode("Date,Details,Amount\n2026-01-02,Rent,-100\n");

const screens: [string, (name: string) => Promise<unknown>][] = [
  ["the budget import", (name) => readBudgetFile(name, bytes)],
  ["the item import", (name) => readItemFile(name, bytes)],
  ["bringing books across", (name) => readSwitchFile(name, bytes, "sage", KES)],
];

// A read may stop later for want of rows the mocks do not give, never for a read on the page.
const notOnPage = (error: unknown) => expect(String(error)).not.toContain("on the page");

describe("a user's file is read in the readers' worker", () => {
  beforeEach(() => vi.clearAllMocks());

  it.each(screens)("%s reads a CSV there", async (_, read) => {
    await read("export.csv").catch(notOnPage);
    expect(mocked.importersParseCsvAway.mock.calls.length + mocked.importersReadSwitchFileAway.mock.calls.length).toBe(1);
  });

  it.each(screens)("%s reads a workbook there", async (_, read) => {
    await read("export.xlsx").catch(notOnPage);
    expect(mocked.importersReadSpreadsheetAway).toHaveBeenCalledTimes(1);
  });

  // The cash book's and the statement import's every step over the rows runs in a
  // worker of their own, which holds the rows: the page posts the file's bytes and
  // is answered what its steps show.
  const held: [string, string, (name: string) => Promise<unknown>, unknown][] = [
    ["the cash book", "readSheet", async (name) => (await import("@/money/cashbook/read-sheet-file")).readSheetFile({ name, bytes }, KES, []),
      { tabs: [], main: 0, mapping: null, headerRow: 0, choices: [], monthly: null }],
    ["the statement import", "readTableFile", async (name) => (await import("@/bank/import/read-file")).readStatementFile({
      file: { name, bytes }, picked: null, readers: packReaders(null, null), currency: KES, packId: null, readersData: null, saved: [], readPdf: async () => "" }),
      { askMapping: null, rows: [["Date"]] }],
  ];
  it.each(held.flatMap(([screen, task, read, answer]) => ["export.csv", "export.xlsx"].map((name) => [screen, name, task, read, answer] as const)))(
    "%s posts %s whole to its worker",
    async (_, name, task, read, answer) => {
      const posted: { name: string; args: unknown[] }[] = [];
      vi.stubGlobal(
        "Worker",
        class {
          private listener: (event: unknown) => void = () => {};
          addEventListener(type: string, listener: (event: unknown) => void) {
            if (type === "message") this.listener = listener;
          }
          postMessage(message: { id: number; name: string; args: unknown[] }) {
            posted.push(message);
            setTimeout(() => this.listener({ data: { id: message.id, value: answer } }));
          }
        },
      );
      await read(name);
      expect(posted.map((message) => message.name)).toEqual([task]);
      expect(JSON.stringify(posted[0]!.args[0])).toContain(JSON.stringify(bytes).slice(0, 20));
      vi.unstubAllGlobals();
      vi.resetModules();
    },
  );

  it("the contacts import reads its CSV there", async () => {
    await readRows(new File(["Name\nWanjiru\n"], "contacts.csv"));
    expect(mocked.importersParseCsvAway).toHaveBeenCalledWith("Name\nWanjiru\n");
  });
});
