import { describe, expect, it } from "vitest";
import { historyMonths, monthlyHistoryJournals, switchBalanceLines, switchOpenDocuments } from "./balances";
import { entry } from "./fixtures";
import { mergeSwitchFiles } from "./merge";
import type { SwitchFile } from "./switch-file";

const book = (fields: Partial<SwitchFile>, system: "quickbooks" | "tally" = "quickbooks") => mergeSwitchFiles(system, [entry("f.csv", fields)]);

describe("balance lines", () => {
  it("sums a trial balance per old account, found by key, code or name, and drops zero lines", () => {
    const { lines, basis } = switchBalanceLines(
      book({
        kinds: ["trialBalance"],
        accounts: [{ key: "a1", code: "1000", name: "Bank", kind: "asset", role: "bank" }, { key: "a2", code: "4000", name: "Sales", kind: "income" }],
        balances: [
          { key: "1000", code: "1000", name: "Bank", amount: 300 },
          { key: "x", name: "bank", amount: 200 },
          { key: "a2", name: "Sales", amount: -500 },
          { key: "z", name: "Suspense", amount: 0 },
        ],
      }),
      "2026-03-31",
    );
    expect(basis).toBe("report");
    expect(lines).toEqual([
      { key: "a1", code: "1000", name: "Bank", amount: 500, kind: "asset", role: "bank" },
      { key: "a2", code: "4000", name: "Sales", amount: -500, kind: "income", role: undefined },
    ]);
  });

  it("adds the journals up to the day to opening balances (masters plus a day book)", () => {
    const masters = book(
      {
        kinds: ["openingBalances", "transactions"],
        opening: true,
        accounts: [{ key: "Cash", name: "Cash" }, { key: "Capital", name: "Capital" }, { key: "Sales", name: "Sales" }],
        balances: [{ key: "Cash", name: "Cash", amount: 1_000 }, { key: "Capital", name: "Capital", amount: -1_000 }],
        transactions: [
          { date: "2026-04-10", lines: [{ account: "Cash", amount: 200 }, { account: "Sales", amount: -200 }] },
          { date: "2026-05-02", lines: [{ account: "Cash", amount: 50 }, { account: "Sales", amount: -50 }] },
        ],
      },
      "tally",
    );
    const amounts = (day: string) => Object.fromEntries(switchBalanceLines(masters, day).lines.map((line) => [line.key, line.amount]));
    expect(switchBalanceLines(masters, "2026-04-30").basis).toBe("opening");
    expect(amounts("2026-04-30")).toEqual({ Capital: -1_000, Cash: 1_200, Sales: -200 });
    expect(amounts("2026-05-31")).toEqual({ Capital: -1_000, Cash: 1_250, Sales: -250 });
    expect(switchBalanceLines(book({}), "2026-04-30")).toEqual({ lines: [], basis: "none" });
  });
});

describe("open documents from bill-wise amounts", () => {
  const accounts: SwitchFile["accounts"] = [
    { key: "Amani", name: "Amani", kind: "asset", role: "receivables" },
    { key: "Baraka", name: "Baraka", kind: "liability", role: "payables" },
    { key: "Rent", name: "Rent", kind: "expense" },
  ];
  it.each([
    ["a paid bill's +500 and -500 give nothing", [{ party: "Amani", reference: "B1", amount: 500 }, { party: "Amani", reference: "b1", amount: -500 }], []],
    ["-200 against a payables ledger is a bill of 200", [{ party: "Baraka", reference: "P9", amount: -200, billDate: "2026-03-01", dueDays: 30 }], [["bill", "P9", "Baraka", "2026-03-01", "2026-03-31", 200]]],
    ["a receivables credit", [{ party: "Amani", reference: "CN", amount: -80, date: "2026-03-05" }], [["customerCredit", "CN", "Amani", "2026-03-05", undefined, 80]]],
    ["a supplier's debit", [{ party: "Baraka", reference: "D", amount: 40 }], [["supplierCredit", "D", "Baraka", "2026-03-31", undefined, 40]]],
    ["a party that is not a control ledger is ignored", [{ party: "Rent", reference: "R", amount: 40 }], []],
    ["amounts dated after the balances are left out", [{ party: "Amani", reference: "L", amount: 40, date: "2026-04-01" }], []],
  ])("%s", (_, allocations, expected) => {
    const documents = switchOpenDocuments(book({ accounts, allocations }, "tally"), "2026-03-31");
    expect(documents.map((d) => [d.side, d.number, d.contact, d.date, d.dueDate, d.outstanding])).toEqual(expected);
  });
});

describe("monthly history", () => {
  const history = book({
    kinds: ["transactions"],
    accounts: [{ key: "bank", name: "Bank" }, { key: "sales", name: "Sales" }, { key: "rent", name: "Rent" }, { key: "old", name: "Old suspense" }],
    transactions: [
      { date: "2026-01-03", lines: [{ account: "bank", amount: 100 }, { account: "sales", amount: -100 }] },
      { date: "2026-01-20", lines: [{ account: "Rent", amount: 30 }, { account: "Bank", amount: -30 }] },
      { date: "2026-02-10", lines: [{ account: "bank", amount: 70 }, { account: "old", amount: -70 }] },
      { date: "2026-03-02", lines: [{ account: "bank", amount: 5 }, { account: "bank", amount: -5 }] },
      { date: "2026-03-15", lines: [{ account: "bank", amount: 9 }, { account: "sales", amount: -9 }] },
      { date: "2026-04-02", lines: [{ account: "bank", amount: 1 }, { account: "sales", amount: -1 }] },
    ],
  });
  const ids: Record<string, string> = { bank: "acc-bank", sales: "acc-sales", rent: "acc-rent" };

  it("sums each month per account, leaves out months that don't balance and names unmapped accounts", () => {
    expect(historyMonths(history, "2026-03-20")).toEqual(["2026-01", "2026-02", "2026-03"]);
    const result = monthlyHistoryJournals(history, "2026-01", "2026-03-20", (key) => ids[key], "QuickBooks Online");
    expect(result.unbalanced).toEqual(["2026-02"]);
    expect(result.unmapped).toEqual(["Old suspense"]);
    expect(result.journals).toEqual([
      { date: "2026-01-31", memo: "QuickBooks Online: 2026-01", lines: [{ accountId: "acc-bank", amount: 70 }, { accountId: "acc-rent", amount: 30 }, { accountId: "acc-sales", amount: -100 }] },
      // The last month ends on the balances date; April is after it.
      { date: "2026-03-20", memo: "QuickBooks Online: 2026-03", lines: [{ accountId: "acc-bank", amount: 9 }, { accountId: "acc-sales", amount: -9 }] },
    ]);
  });

  it("starts at the month picked", () => {
    const result = monthlyHistoryJournals(history, "2026-03", "2026-03-31", (key) => ids[key], "X");
    expect(result.journals.map((j) => j.date)).toEqual(["2026-03-31"]);
    expect(result.unmapped).toEqual([]);
  });
});
