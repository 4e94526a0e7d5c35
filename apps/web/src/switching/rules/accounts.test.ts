import { describe, expect, it } from "vitest";
import { type ChartAccount, NEW, NO_FREE_CODES, nextAccountMap, planNewAccounts, readAccountMap, suggestAccount, suggestRole, type OldAccountLine } from "./accounts";

const chart: ChartAccount[] = [
  { id: "bank", code: "1010", name: "Equity Bank", type: "asset", role: "bank" },
  { id: "bank2", code: "1011", name: "KCB Current", type: "asset", role: "bank" },
  { id: "mpesa", code: "1020", name: "M-Pesa", type: "asset", role: "mobileMoney" },
  { id: "ar", code: "1100", name: "Debtors", type: "asset", role: "receivables" },
  { id: "ap", code: "2000", name: "Creditors", type: "liability", role: "payables" },
  { id: "vat", code: "2100", name: "VAT", type: "liability", role: "vatOutput" },
  { id: "rent", code: "6100", name: "Office rent", type: "expense" },
  { id: "old-rent", code: "6101", name: "Shop rent", type: "expense", archived: true },
  { id: "uncat", code: "6999", name: "Other expenses", type: "expense", role: "uncategorizedExpense" },
  { id: "phone", code: "6200", name: "Phone and internet", type: "expense" },
  { id: "ob", code: "3900", name: "Opening balances", type: "equity", role: "openingBalances" },
];
const line = (fields: Partial<OldAccountLine>): OldAccountLine => ({ key: "k", name: "x", amount: 100, ...fields });

describe("the account each old account comes into", () => {
  it.each([
    ["a sub-account matches an account of its own name and type", line({ name: "Expenses:Office Rent", kind: "expense" }), "rent"],
    ["the same name of another type does not", line({ name: "Office rent", kind: "income" }), NEW],
    ["archived accounts are not offered", line({ name: "Shop Rent", kind: "expense" }), "rent"],
    ["one holder of the role", line({ name: "Trade Debtors", kind: "asset", role: "receivables" }), "ar"],
    ["among several holders, the one sharing a word", line({ name: "KCB Savings", kind: "asset", role: "bank" }), "bank2"],
    ["among several holders without a shared word, the first", line({ name: "Stanbic", kind: "asset", role: "bank" }), "bank"],
    ["a till is mobile money", line({ name: "Mpesa Till 5544", kind: "asset", role: "bank" }), "mpesa"],
    ["the most shared words, skipping uncategorised accounts", line({ name: "Internet and other expenses", kind: "expense" }), "phone"],
    ["no kind: a credit balance is a liability", line({ name: "Payroll creditors", amount: -5 }), "ap"],
    ["nothing close is new", line({ name: "Motor vehicles", kind: "asset" }), NEW],
  ])("%s", (_, old, expected) => {
    expect(suggestAccount("quickbooks", old, chart, {})).toBe(expected);
  });

  it("a saved choice comes first while its account is open", () => {
    const old = line({ key: "42", name: "Office Rent", kind: "expense" });
    expect(suggestAccount("sage", old, chart, { "sage:42": "phone" })).toBe("phone");
    expect(suggestAccount("sage", old, chart, { "sage:42": "old-rent" })).toBe("rent");
    expect(suggestAccount("zoho", old, chart, { "sage:42": "phone" })).toBe("rent");
  });

  it.each([
    [{ name: "PAYE payable", role: "tax" }, "payePayable"],
    [{ name: "NHIF", role: "tax" }, "shifPayable"],
    [{ name: "Housing levy", role: "tax" }, "housingLevyPayable"],
    [{ name: "Withholding tax", role: "tax" }, "whtPayable"],
    [{ name: "VAT input", role: "tax" }, "vatInput"],
    [{ name: "VAT", role: "tax", kind: "asset" }, "vatInput"],
    [{ name: "VAT", role: "tax" }, "vatOutput"],
    [{ name: "Owner's drawings", kind: "equity" }, "ownerDrawings"],
    [{ name: "Opening Balance Equity", kind: "equity" }, "openingBalances"],
    [{ name: "Share capital", kind: "equity" }, "ownerCapital"],
    [{ name: "Sales of goods", kind: "income" }, "sales"],
    [{ name: "Wholesale", kind: "income" }, undefined],
    [{ name: "Staff wages", kind: "expense" }, "salaries"],
    [{ name: "Bank charges", kind: "expense" }, "transactionFees"],
    [{ name: "Retained earnings", role: "retainedEarnings", kind: "equity" }, "retainedEarnings"],
  ] as const)("role of %o", (old, role) => {
    expect(suggestRole(old)).toBe(role);
  });
});

describe("new accounts", () => {
  it("takes the first free code of the type's range, the last segment as name, and a role once", () => {
    const lines = [
      line({ key: "a", name: "Assets:Motor vehicles", kind: "asset" }),
      line({ key: "b", name: "Sales - retail", kind: "income" }),
      line({ key: "c", name: "Sales - wholesale", kind: "income" }),
      line({ key: "d", name: "Petty cash", kind: "asset", role: "cash" }),
      line({ key: "e", name: "Kept", kind: "asset" }),
    ];
    const taken = [...chart, { id: "x", code: "1500", name: "Used", type: "asset" as const }];
    expect(planNewAccounts(lines, { a: NEW, b: NEW, c: NEW, d: NEW, e: "bank" }, taken)).toEqual([
      { key: "a", code: "1501", name: "Motor vehicles", type: "asset" },
      { key: "b", code: "4500", name: "Sales - retail", type: "income", role: "sales" },
      { key: "c", code: "4501", name: "Sales - wholesale", type: "income" },
      { key: "d", code: "1502", name: "Petty cash", type: "asset", role: "cash" },
    ]);
  });

  it("stops when the range is full, and names are cut to 120 characters", () => {
    const full = Array.from({ length: 500 }, (_, i) => ({ id: `l${i}`, code: String(2500 + i), name: `L${i}`, type: "liability" as const }));
    expect(() => planNewAccounts([line({ key: "a", amount: -1 })], { a: NEW }, full)).toThrow(NO_FREE_CODES);
    const [made] = planNewAccounts([line({ key: "a", name: "x".repeat(300), kind: "expense" })], { a: NEW }, []);
    expect(made!.name).toHaveLength(120);
  });
});

describe("the saved account map", () => {
  it("reads only text values of an object, and keeps at most 2,000 entries with this run's first", () => {
    expect(readAccountMap('{"sage:1":"a","sage:2":3}')).toEqual({ "sage:1": "a" });
    expect([readAccountMap("[1]"), readAccountMap("nope"), readAccountMap(null)]).toEqual([{}, {}, {}]);
    const earlier = Object.fromEntries(Array.from({ length: 2_000 }, (_, i) => [`sage:${i}`, `old${i}`]));
    const next = nextAccountMap(earlier, { "sage:5": "new5", "zoho:1": "z" });
    expect(Object.keys(next)).toHaveLength(2_000);
    expect(Object.entries(next).slice(0, 3)).toEqual([["sage:5", "new5"], ["zoho:1", "z"], ["sage:0", "old0"]]);
    expect(next["sage:1999"]).toBeUndefined();
  });
});
