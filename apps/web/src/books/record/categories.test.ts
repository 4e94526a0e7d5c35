import type { PickerGroup } from "@/kit";
import {
  categoryOptions,
  friendlyName,
  groupedOptions,
  moneyAccounts,
  quickPicks,
  readRecent,
  singleCategory,
  withRecent,
  type Account,
} from "./categories";

const acct = (id: string, name: string, type: Account["type"], role?: string, extra: Partial<Account> = {}): Account => ({
  id,
  code: id,
  name,
  type,
  role,
  ...extra,
});

const CHART: Account[] = [
  acct("cash", "Cash", "asset", "cash"),
  acct("mpesa", "M-Pesa", "asset", "mobileMoney"),
  acct("bank", "Bank", "asset", "bank"),
  acct("old-bank", "Old bank", "asset", "bank", { archived: true }),
  acct("float", "Petty float", "asset"),
  acct("debtors", "Customers owe us (receivables)", "asset", "receivables"),
  acct("stock", "Stock (Inventory)", "asset", "inventory"),
  acct("vin", "VAT on purchases (input VAT)", "asset", "vatInput"),
  acct("sales", "Sales", "income", "sales"),
  acct("service", "Service income", "income"),
  acct("oinc", "Other income (to review)", "income", "uncategorizedIncome"),
  acct("oexp", "Other expenses (to review)", "expense", "uncategorizedExpense"),
  acct("cogs", "Cost of goods sold", "expense", "costOfSales"),
  acct("rent", "Rent", "expense"),
  acct("fuel", "Transport & fuel", "expense"),
  acct("fees", "Bank & M-PESA charges", "expense"),
  acct("drawings", "  OWNER'S Drawings ", "equity", "ownerDrawings"),
  acct("capital", "Owner's capital", "equity", "ownerCapital"),
  acct("retained", "Retained earnings", "equity", "retainedEarnings"),
  acct("kra", "KRA VAT payable", "liability"),
  acct("net", "Net salaries payable", "liability", "netSalariesPayable"),
  acct("loans", "Loans", "liability"),
  acct("fuliza", "Fuliza overdraft", "liability"),
  acct("payables", "We owe suppliers (payables)", "liability", "payables"),
];

const labelsOf = (groups: PickerGroup[]) => groups.map((group) => [group.label, group.options.map((option) => option.label)]);

describe("categories of the chart", () => {
  it.each([
    ["  Owner's Drawings ", "Personal, not business"],
    ["OTHER EXPENSES (TO REVIEW)", "Other costs (sort out later)"],
    ["m-pesa", "M-PESA"],
    ["Debtors (receivables)", "Customers owe us"],
    ["Cost of sales", "Stock bought to sell"],
    ["Rent", "Rent"],
  ])("%j reads %j", (name, friendly) => {
    expect(friendlyName(name)).toBe(friendly);
  });

  it("offers money out in its groups, catch-alls last, never the control accounts", () => {
    const groups = groupedOptions(categoryOptions(CHART, "out", { moneyAccountId: "cash" }), "out");
    expect(labelsOf(groups)).toEqual([
      ["Business costs", ["Stock bought to sell", "Rent", "Transport & fuel", "Bank & M-PESA charges", "Other costs (sort out later)"]],
      ["Payroll", ["Net salaries payable"]],
      ["Personal", ["Personal, not business"]],
      ["Moving between my accounts", ["To M-PESA", "To Bank"]],
      ["Loans & overdraft", ["Loan repayment", "Fuliza overdraft (repaid)"]],
      ["Taxes", ["Paid KRA VAT"]],
    ]);
  });

  it("offers money in its own groups: owner's money, no payroll, personal or tax", () => {
    const groups = groupedOptions(categoryOptions(CHART, "in", { moneyAccountId: "mpesa" }), "in");
    expect(labelsOf(groups)).toEqual([
      ["Money from sales & work", ["Sales", "Service income", "Other money in (sort out later)"]],
      ["Owner's money", ["Owner put money in"]],
      ["Moving between my accounts", ["From Cash", "From Bank"]],
      ["Loans & overdraft", ["Loan received", "Fuliza overdraft (borrowed)"]],
    ]);
  });

  it("moves money only between money accounts, never to or from a fixed asset or its accumulated depreciation", () => {
    const chart = [
      acct("cash", "Cash", "asset", "cash"),
      acct("mpesa", "M-Pesa", "asset", "mobileMoney"),
      acct("van", "Motor vehicles at cost", "asset"),
      acct("van-dep", "Accumulated depreciation: motor vehicles", "asset"),
    ];
    expect(labelsOf(groupedOptions(categoryOptions(chart, "in", { moneyAccountId: "mpesa" }), "in"))).toEqual([["Moving between my accounts", ["From Cash"]]]);
    expect(labelsOf(groupedOptions(categoryOptions(chart, "out", { moneyAccountId: "mpesa" }), "out"))).toEqual([["Moving between my accounts", ["To Cash"]]]);
  });

  it("describes and finds options by what people call them", () => {
    const out = categoryOptions(CHART, "out");
    const find = (id: string) => out.find((option) => option.accountId === id)!;
    expect(find("kra")).toMatchObject({ group: "tax", description: "Tax paid to the tax office" });
    expect(find("drawings").description).toBe("Money you took for yourself or family (owner's drawings)");
    expect(find("oexp")).toMatchObject({ catchAll: true, description: "Not sure? Pick this and sort it out later" });
    expect(find("rent").keywords).toEqual(expect.arrayContaining(["landlord", "premises"]));
    expect(find("fuel").keywords).toEqual(expect.arrayContaining(["matatu", "petrol"]));
    expect(find("fees").keywords).toEqual(expect.arrayContaining(["mpesa charges", "bank fees"]));
    expect(find("fees").description).toBe("M-PESA and bank transaction costs");
    // A professional's fee is no transaction cost.
    const pro = categoryOptions([acct("pro", "Professional fees", "expense")], "out")[0]!;
    expect(pro.description).toBeUndefined();
    expect(pro.keywords).toEqual(expect.arrayContaining(["accountant", "lawyer"]));
    expect(pro.keywords).not.toContain("mpesa charges");
    expect(find("bank").keywords).toEqual(expect.arrayContaining(["transfer", "deposit", "Bank"]));
    expect(find("drawings").keywords).toEqual(expect.arrayContaining(["family", "school fees"]));
  });

  it("leaves cost of sales to the stock moves when stock is tracked", () => {
    const ids = categoryOptions(CHART, "out", { stockTracked: true }).map((option) => option.accountId);
    expect(ids).not.toContain("cogs");
    expect(ids).toContain("rent");
  });

  it("puts up to five recent choices first, once, and skips ones no longer offered", () => {
    const options = categoryOptions(CHART, "out");
    const groups = groupedOptions(options, "out", ["rent", "gone", "sales", "fuel", "kra", "oexp", "fees", "net"]);
    expect(groups[0]).toMatchObject({ label: "Used recently" });
    expect(groups[0]!.options.map((option) => option.value)).toEqual(["rent", "fuel", "kra", "oexp", "fees"]);
    expect(groups.find((group) => group.label === "Taxes")).toBeUndefined();
    expect(groups.find((group) => group.label === "Business costs")!.options.map((option) => option.value)).toEqual(["cogs"]);
  });

  it("picks quick chips: the suggestion, recent ones, the usual costs, never personal", () => {
    const out = quickPicks(categoryOptions(CHART, "out"), "out", { suggested: "drawings", recent: ["fees"] });
    expect(out.map((option) => option.accountId)).toEqual(["fees", "cogs", "fuel", "rent", "net"]);
    const few = quickPicks(categoryOptions(CHART, "in"), "in", { count: 1 });
    expect(few.map((option) => option.accountId)).toEqual(["sales"]);
  });

  it("offers the non-archived money accounts and finds an entry's single category", () => {
    expect(moneyAccounts(CHART).map((account) => account.id)).toEqual(["cash", "mpesa", "bank"]);
    const byId = (id: string) => CHART.find((account) => account.id === id)!;
    expect(singleCategory([byId("rent"), byId("vin")])?.id).toBe("rent");
    expect(singleCategory([byId("rent"), byId("fuel")])).toBeUndefined();
  });

  it.each([
    [null, []],
    ["not json", []],
    ['{"a":1}', []],
    ['["a", 2, null, "b"]', ["a", "b"]],
  ])("reads the stored recent list %j as %j", (stored, list) => {
    expect(readRecent(stored)).toEqual(list);
  });

  it("keeps at most eight recent ids, the latest first", () => {
    const full = ["1", "2", "3", "4", "5", "6", "7", "8"];
    expect(withRecent(full, "9")).toEqual(["9", "1", "2", "3", "4", "5", "6", "7"]);
    expect(withRecent(full, "5")).toEqual(["5", "1", "2", "3", "4", "6", "7", "8"]);
  });
});
