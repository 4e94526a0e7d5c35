// Export documents turned into files: formula guard, sheet names, the 12-month window,
// the book's record of the export, and the PDF tables.
// @vitest-environment node
import { makeMoney } from "../format";
import { guardFormula, sheetRow } from "./cells";
import { buildCsv } from "./csv";
import { countedRows, exportFileNameFor, initialExportRange, isValidSpan, windowEnd, type ExportDocument } from "./document";
import { renderTablesPdf } from "./pdf-tables";
import { PdfWriter, toCodePage, wrap } from "./pdf-writer";
import { runExport, TOO_MANY_ROWS, WINDOW_MESSAGE, workbookSheets } from "./run-export";
import { sheetNames, writeWorkbook } from "./xlsx";

vi.mock("@/wasm/core", () => import("../test/fake-core"));
vi.mock("@/engine/catalogue", async (importOriginal) => ({
  ...(await importOriginal<typeof import("@/engine/catalogue")>()),
  EXPORT_KINDS: { "list.transactions": { permission: "money.view", scope: "transactions" }, "report.profitAndLoss": { scope: "report" } },
}));

const money = makeMoney("KES", "en-KE");
const latin1 = (bytes: Uint8Array) => new TextDecoder("latin1").decode(bytes);

function list(rows: ExportDocument["tables"][number]["rows"], extra: Partial<ExportDocument> = {}): ExportDocument {
  return {
    kind: "list.transactions",
    title: "Transactions",
    from: "2024-01-01",
    to: "2024-03-31",
    tables: [
      {
        title: "Transactions",
        columns: [
          { label: "Date", kind: "date" },
          { label: "Description", kind: "text" },
          { label: "Amount", kind: "money" },
        ],
        rows,
      },
    ],
    ...extra,
  };
}

describe("formula guard", () => {
  it.each(["=SUM(A1:A9)", "+254700000000", "-2+3", "@cmd", "\tx", "\rx"])("makes %j inert", (text) => {
    expect(guardFormula(text)).toBe(`'${text}`);
  });

  it("leaves ordinary text and numbers alone, and money goes out in major units", () => {
    const columns = list([]).tables[0]!.columns;
    expect(sheetRow({ cells: ["2024-01-02", "Rent", -150_050] }, columns, money.currency)).toEqual(["2024-01-02", "Rent", -1500.5]);
    expect(sheetRow({ cells: [null, "=1+1", 100] }, columns, money.currency)).toEqual([null, "'=1+1", 1]);
  });

  it("guards CSV and workbook cells alike", () => {
    const doc = list([{ cells: ["2024-01-02", '=HYPERLINK("http://x")', 500] }]);
    const csv = buildCsv(doc, "Duka", money.currency);
    expect(csv.startsWith("\uFEFF")).toBe(true);
    expect(csv).toContain(`"'=HYPERLINK(""http://x"")"`);
    expect(csv).toContain(",5");
    const xlsx = new TextDecoder().decode(writeWorkbook(workbookSheets(doc, "Duka", money)));
    expect(xlsx).toContain("'=HYPERLINK(&quot;http://x&quot;)");
    expect(xlsx).not.toContain(">=HYPERLINK");
  });
});

describe("spreadsheet layout", () => {
  it("names sheets as the spreadsheet allows, unique ignoring case", () => {
    expect(sheetNames(["Sales/2024", "sales 2024", " [*] ", "x".repeat(40), "X".repeat(40)])).toEqual([
      "Sales 2024",
      "sales 2024 2",
      "Sheet",
      "x".repeat(31),
      `${"X".repeat(29)} 2`,
    ]);
  });

  it("puts the preamble before report tables but not before lists", () => {
    const report: ExportDocument = { ...list([{ cells: ["2024-01-02", "Sales", 100] }]), kind: "report.profitAndLoss", subtitle: "Q1" };
    expect(buildCsv(report, "Duka", money.currency).split("\r\n").slice(0, 4)).toEqual(["\uFEFFTransactions", "Duka", "Q1", ""]);
    expect(buildCsv(list([]), "Duka", money.currency)).toBe("\uFEFFDate,Description,Amount");
  });

  it("counts plain and total rows only", () => {
    expect(countedRows(list([{ cells: ["Income"], style: "heading" }, { cells: ["Total", null, 5], style: "total" }, { cells: [] }]))).toBe(1);
  });
});

describe("export window", () => {
  it("lets a start on 29 February run to 28 February", () => {
    expect(windowEnd("2024-02-29")).toBe("2025-02-28");
    expect(isValidSpan("2024-02-29", "2025-02-28")).toBe(true);
    expect(isValidSpan("2024-02-29", "2025-03-01")).toBe(false);
    expect(isValidSpan("2024-03-02", "2024-03-01")).toBe(false);
  });

  it("opens on the period when it fits, else on the year before its end", () => {
    expect(initialExportRange({ from: "2024-01-01", to: "2024-12-31" }, "2025-06-01")).toEqual({ from: "2024-01-01", to: "2024-12-31" });
    expect(initialExportRange({ from: "2020-01-01", to: "2030-01-01" }, "2024-02-29")).toEqual({ from: "2023-03-02", to: "2024-02-29" });
    expect(initialExportRange(undefined, "2024-06-15")).toEqual({ from: "2023-06-16", to: "2024-06-15" });
  });

  it("names files after the product, title and dates", () => {
    expect(exportFileNameFor({ title: "Profit & Loss — 2024!", from: "2024-01-01", to: "2024-12-31" }, "pdf", "2025-01-05")).toBe(
      "tavoro-profit-loss-2024-2024-01-01-to-2024-12-31.pdf",
    );
    expect(exportFileNameFor({ title: "Contacts" }, "csv", "2025-01-05")).toBe("tavoro-contacts-2025-01-05.csv");
  });
});

describe("runExport", () => {
  const books = () => ({ recordExport: vi.fn().mockResolvedValue(null) });

  it("records the export before saving the file", async () => {
    const events: string[] = [];
    const recorder = { recordExport: vi.fn(async () => void events.push("record")) };
    const save = vi.fn(async (blob: Blob, name: string, kind: string) => {
      events.push(`save ${name} ${kind} ${blob.type}`);
      return true;
    });
    const doc = list([{ cells: ["2024-01-02", "Rent", 500] }, { cells: ["Total", null, 500], style: "total" }], { filters: "x".repeat(600) });
    await expect(runExport(doc, "xlsx", { business: "Duka", money, books: recorder, save, today: "2024-04-01" })).resolves.toBe(true);
    expect(recorder.recordExport).toHaveBeenCalledWith({
      kind: "list.transactions",
      format: "xlsx",
      from: "2024-01-01",
      to: "2024-03-31",
      rows: 2,
      filters: "x".repeat(500),
    });
    expect(events).toEqual([
      "record",
      "save tavoro-transactions-2024-01-01-to-2024-03-31.xlsx spreadsheet application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
    ]);
  });

  it("refuses a transactions export over 12 months, and oversized sheets", async () => {
    const recorder = books();
    const save = vi.fn();
    const long = list([{ cells: ["2024-01-02", "Rent", 500] }], { from: "2023-01-01", to: "2024-01-01" });
    await expect(runExport(long, "csv", { business: "Duka", money, books: recorder, save })).rejects.toThrow(WINDOW_MESSAGE);
    const huge = list(Array.from({ length: 50_001 }, () => ({ cells: ["2024-01-02", "x", 1] })));
    await expect(runExport(huge, "csv", { business: "Duka", money, books: recorder, save })).rejects.toThrow(TOO_MANY_ROWS);
    expect(recorder.recordExport).not.toHaveBeenCalled();
    expect(save).not.toHaveBeenCalled();
  });

  it("never records the rewards programme's documents", async () => {
    const recorder = books();
    const doc = list([{ cells: ["2024-01-02", "Referral", 500] }], { kind: "list.rewardPayouts", from: undefined });
    await runExport(doc, "csv", { business: "Duka", money, books: recorder, save: async () => false, today: "2024-04-01" });
    expect(recorder.recordExport).not.toHaveBeenCalled();
  });
});

describe("PDF", () => {
  it("reduces text to the fonts' code page", () => {
    expect(toCodePage("→ Café \u2212 5\u00A0€ “x” • 中\u200B")).toBe("-> Caf\u00e9 - 5 \x80 \x93x\x94 \x95 ?");
    expect(wrap("a".repeat(300), "F1", 9, 100).length).toBeGreaterThan(1);
  });

  it("prints an arrow as -> and repeats the header on each page", () => {
    const rows = Array.from({ length: 80 }, (_, i) => ({ cells: ["2024-01-02", i === 0 ? "→ Bank" : `Row ${i}`, -i * 100] }));
    const pdf = latin1(renderTablesPdf(list(rows), { business: "Duka (Ltd)", money, locale: "en-KE", today: "2024-04-01" }));
    expect(pdf.startsWith("%PDF-1.4")).toBe(true);
    expect(pdf).toContain("(-> Bank) Tj");
    expect(pdf).toContain("(Duka \\(Ltd\\)) Tj");
    expect(pdf).toContain("(-KSh 79.00) Tj");
    expect(pdf).toContain("/Count 2");
    expect(pdf.match(/\(Description\) Tj/g)).toHaveLength(2);
    expect(pdf).toContain("(Made with Tavoro on 1 Apr 2024 \xb7 Page 2 of 2) Tj");
    expect(pdf).toContain("/MediaBox [0 0 595.28 841.89]");
  });

  it("turns the page for six columns or more", () => {
    const wide = list([{ cells: [1, 2, 3, 4, 5, 6] }]);
    wide.tables[0]!.columns = Array.from({ length: 6 }, (_, i) => ({ label: `C${i}`, kind: "number" as const }));
    expect(latin1(renderTablesPdf(wide, { business: "Duka", money, locale: "en-KE", today: "2024-04-01" }))).toContain(
      "/MediaBox [0 0 841.89 595.28]",
    );
  });

  it("keeps a picture's cells where they were drawn, each row padded to whole bytes", () => {
    // Ten columns take two bytes a row; a dark cell is a clear bit of the grey image
    // and the padding is light.
    const rows = [
      [true, false, false, false, false, false, false, false, false, true],
      [false, true, true, true, true, true, true, true, true, false],
    ];
    const writer = new PdfWriter();
    writer.bitmap(100, 200, 50, rows);
    const pdf = latin1(writer.toBytes());
    expect(pdf).toContain("q 50 0 0 50 100 200 cm /Im1 Do Q");
    expect(pdf).toMatch(/\/XObject << \/Im1 \d+ 0 R >>/);
    const image = /\/Width (\d+) \/Height (\d+) [^>]*\/Length (\d+) >>\nstream\n([0-9a-f]*)>\nendstream/.exec(pdf)!;
    expect([image[1], image[2]]).toEqual(["10", "2"]);
    expect(image[4]).toBe("7fbf" + "807f");
    expect(Number(image[3])).toBe(image[4]!.length + 1);
  });
});
