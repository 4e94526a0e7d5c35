// The money screen's rules: periods as dates from the book's today, the category a row
// reads, whether its category may change, the count, the export's pages and filters, and
// how a cancelled entry is recorded again.
import { describe, expect, it } from "vitest";
import type { Account } from "@/books";
import {
  accountsById,
  categoryLabel,
  changeStanding,
  filtersLine,
  matchedTo,
  periodDates,
  quickRecordAgain,
  readAllPages,
  restoreKind,
  screenDescription,
  transactionsDocument,
  type HistoryRow,
} from "./money-rules";

const chart: Account[] = [
  { id: "cash", code: "1000", name: "Cash on hand", type: "asset", role: "cash" },
  { id: "mpesa", code: "1010", name: "M-Pesa", type: "asset", role: "mobileMoney" },
  { id: "bank", code: "1020", name: "Bank", type: "asset", role: "bank" },
  { id: "vatIn", code: "2210", name: "VAT input", type: "asset", role: "vatInput" },
  { id: "vatOut", code: "2200", name: "VAT output", type: "liability", role: "vatOutput" },
  { id: "wht", code: "2230", name: "Withholding tax", type: "liability", role: "whtPayable" },
  { id: "sales", code: "4000", name: "Sales", type: "income", role: "sales" },
  { id: "rent", code: "6000", name: "Rent", type: "expense" },
  { id: "fuel", code: "6100", name: "Transport and fuel", type: "expense" },
  { id: "drawings", code: "3100", name: "Owner's Drawings", type: "equity", role: "ownerDrawings" },
];
const byId = accountsById(chart);

const row = (fields: Partial<HistoryRow>): HistoryRow => ({
  entryId: "e1",
  date: "2026-03-10",
  memo: "Something",
  amount: -1_000,
  moneyAccountId: "cash",
  otherAccountIds: ["rent"],
  reversible: true,
  source: "quick",
  ...fields,
});

describe("period filter dates from the book's today", () => {
  it.each([
    ["this-month", "2026-03-15", { from: "2026-03-01", to: "2026-03-15" }],
    ["last-month", "2026-03-15", { from: "2026-02-01", to: "2026-02-28" }],
    ["last-month", "2024-03-01", { from: "2024-02-01", to: "2024-02-29" }],
    ["last-month", "2026-01-31", { from: "2025-12-01", to: "2025-12-31" }],
    ["last-3-months", "2026-03-31", { from: "2026-01-01", to: "2026-03-31" }],
    ["last-3-months", "2026-02-10", { from: "2025-12-01", to: "2026-02-10" }],
    ["this-year", "2026-07-04", { from: "2026-01-01", to: "2026-07-04" }],
    [undefined, "2026-07-04", {}],
  ] as const)("%s on %s", (period, today, expected) => {
    expect(periodDates(period, today)).toEqual(expected);
  });
});

describe("a row's category", () => {
  it.each([
    ["one expense", row({ otherAccountIds: ["rent"] }), "Rent"],
    ["an expense and its VAT input", row({ otherAccountIds: ["fuel", "vatIn"] }), "Transport and fuel"],
    ["a sale with VAT and withholding", row({ amount: 5_000, otherAccountIds: ["sales", "vatOut", "wht"] }), "Sales"],
    ["money out to another money account", row({ otherAccountIds: ["mpesa"] }), "To M-PESA"],
    ["money in from another money account", row({ amount: 2_000, moneyAccountId: "mpesa", otherAccountIds: ["cash"] }), "From Cash on hand"],
    ["a friendly name", row({ otherAccountIds: ["drawings"] }), "Personal, not business"],
    ["two costs", row({ otherAccountIds: ["rent", "fuel"] }), "Several categories"],
    ["two costs and VAT", row({ otherAccountIds: ["rent", "fuel", "vatIn"] }), "Several categories"],
    ["only tax accounts", row({ otherAccountIds: ["vatIn", "vatOut"] }), "Several categories"],
    ["an account the chart does not list", row({ otherAccountIds: ["gone"] }), "Unknown category"],
    ["a listed account beside VAT and an unlisted one", row({ otherAccountIds: ["rent", "gone"] }), "Several categories"],
  ])("%s", (_, given, label) => {
    expect(categoryLabel(given, byId)).toBe(label);
  });
});

describe("whether a row's category may change", () => {
  it.each([
    ["a simple expense", row({}), null],
    ["an opening balance, even when locked", row({ source: "opening", reversible: false }), "opening"],
    ["an invoice", row({ source: "invoice", reversible: false }), "invoice"],
    ["an invoice payment", row({ source: "payment" }), "invoice"],
    ["a closed period", row({ reversible: false, otherAccountIds: ["mpesa"] }), "locked"],
    ["a transfer entry", row({ source: "transfer", otherAccountIds: ["rent"] }), "transfer"],
    ["a quick entry to another money account", row({ otherAccountIds: ["mpesa"] }), "transfer"],
    ["an expense with its VAT, one category as its label says", row({ otherAccountIds: ["fuel", "vatIn"] }), null],
    ["two costs", row({ otherAccountIds: ["rent", "fuel"] }), "split"],
    ["no other account", row({ otherAccountIds: [] }), "split"],
    ["an account the chart does not list", row({ otherAccountIds: ["gone"] }), null],
  ])("%s", (_, given, standing) => {
    expect(changeStanding(given, byId)).toBe(standing);
  });
});

describe("the words of the screen", () => {
  it("names the book's currency", () => {
    expect(screenDescription("ZAR")).toBe("Every rand that came in or went out, newest first.");
    expect(screenDescription("KES")).toBe("Every shilling that came in or went out, newest first.");
  });

  it("matches an account to its latest reconciliation that is not a draft", () => {
    const summaries = [
      { moneyAccountId: "bank", status: "locked", asAt: "2026-01-31" },
      { moneyAccountId: "bank", status: "draft", asAt: "2026-03-31" },
      { moneyAccountId: "bank", status: "completed", asAt: "2026-02-28" },
      { moneyAccountId: "mpesa", status: "completed", asAt: "2026-04-30" },
    ];
    expect(matchedTo(summaries, "bank")).toBe("2026-02-28");
    expect(matchedTo(summaries, "cash")).toBeNull();
    expect(matchedTo([{ moneyAccountId: "cash", status: "draft", asAt: "2026-01-31" }], "cash")).toBeNull();
  });

  it("joins the filters of an export in their order", () => {
    expect(filtersLine({ accountName: "M-PESA", dir: "out", search: "rent", dimension: "Branch: Nairobi" })).toBe("M-PESA · Money out · \u201crent\u201d · Branch: Nairobi");
    expect(filtersLine({ dir: "in" })).toBe("Money in");
    expect(filtersLine({})).toBe("");
  });
});

describe("the export", () => {
  it("reads pages of 500 until the total is reached or a page is empty", async () => {
    const rows = (n: number) => Array.from({ length: n }, (_, i) => row({ entryId: `e${i}` }));
    const asked: number[] = [];
    const all = await readAllPages(async (offset) => {
      asked.push(offset);
      return { rows: rows(offset < 1_000 ? 500 : 200), total: 1_200 };
    });
    expect(asked).toEqual([0, 500, 1_000]);
    expect(all).toHaveLength(1_200);

    const shrunk: number[] = [];
    // The book lost rows while the export read it: an empty page ends it.
    await readAllPages(async (offset) => {
      shrunk.push(offset);
      return { rows: offset === 0 ? rows(500) : [], total: 2_000 };
    });
    expect(shrunk).toEqual([0, 500]);
  });

  it("writes each row's date, memo, category, account and signed amount", () => {
    const doc = transactionsDocument([row({ memo: "=HYPERLINK()", otherAccountIds: ["fuel", "vatIn"] }), row({ amount: 2_000, moneyAccountId: "mpesa", otherAccountIds: ["cash"] })], {
      from: "2026-03-01",
      to: "2026-03-31",
      filters: "Money out",
      byId,
    });
    expect(doc).toMatchObject({ kind: "list.transactions", title: "Money in & out", from: "2026-03-01", to: "2026-03-31", filters: "Money out" });
    expect(doc.tables[0]!.columns.map((column) => [column.label, column.kind])).toEqual([
      ["Date", "date"],
      ["What", "text"],
      ["Category", "text"],
      ["Account", "text"],
      ["Amount", "money"],
    ]);
    expect(doc.tables[0]!.rows.map((r) => r.cells)).toEqual([
      ["2026-03-10", "=HYPERLINK()", "Transport and fuel", "Cash on hand", -1_000],
      ["2026-03-10", "Something", "From Cash on hand", "M-PESA", 2_000],
    ]);
  });
});

describe("recording a cancelled entry again", () => {
  it.each([
    ["a statement line with one category", row({ source: "import", statementLineId: "sl1", otherAccountIds: ["fuel", "vatIn"] }), { kind: "statement", lineId: "sl1", accountId: "fuel" }],
    ["a quick entry with one category", row({}), { kind: "quick", accountId: "rent" }],
    ["a quick entry with several", row({ otherAccountIds: ["rent", "fuel"] }), null],
    ["an import without its line", row({ source: "import" }), null],
    ["an accountant's entry", row({ source: "manual" }), null],
    ["a transfer", row({ source: "transfer", otherAccountIds: ["mpesa"] }), null],
  ])("%s", (_, given, kind) => {
    expect(restoreKind(given, byId)).toEqual(kind);
  });

  it("books money out again with the category line's contact and the entry's memo", () => {
    const entry = {
      id: "e1",
      date: "2026-03-10",
      memo: " Matatu to town ",
      lines: [
        { accountId: "cash", amount: -1_000, contactId: null },
        { accountId: "fuel", amount: 1_000, contactId: "c7" },
      ],
    };
    expect(quickRecordAgain(row({}), entry, "fuel")).toEqual({
      direction: "out",
      amount: 1_000,
      moneyAccountId: "cash",
      categoryAccountId: "fuel",
      date: "2026-03-10",
      contactId: "c7",
      vat: null,
      memo: "Matatu to town",
    });
    expect(quickRecordAgain(row({ amount: 500 }), { ...entry, memo: "" }, "sales")).toEqual({
      direction: "in",
      amount: 500,
      moneyAccountId: "cash",
      categoryAccountId: "sales",
      date: "2026-03-10",
      contactId: null,
      vat: null,
    });
  });
});
