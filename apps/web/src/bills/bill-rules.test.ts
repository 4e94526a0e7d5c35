// @vitest-environment node
// The bill screens' own rules: which bills each tab and filter lists, the lines and
// allocations as the engine reads them (blank lines and unchosen bills left out, a
// quantity that is no number passed on as typed for the engine to refuse).
import type { Bill, RunStatus } from "./records";
import { addDays, allocationsOf, billInput, billsOfTab, blankLine, boughtOnABill, bpsFromPercent, lineDraft, lineInput, percentFromBps, readNumber, runAccountOf, runEnding, tabOf } from "./bill-rules";

function bill(id: string, status: Bill["status"], contactId: string, dueDate: string | null, outstanding = 100): Bill {
  return {
    id,
    number: id,
    status,
    input: { contactId, issueDate: "2026-03-01", dueDate, lines: [] },
    lineIds: [],
    subtotal: 100,
    tax: 0,
    total: 100,
    amountPaid: 100 - outstanding,
    outstanding,
    entryId: null,
    reversalEntryId: null,
    replacesId: null,
    overrideNote: null,
    voidReason: null,
  };
}

const BILLS = [
  bill("a", "open", "s1", "2026-03-05"),
  bill("b", "partially_paid", "s2", "2026-03-20", 40),
  bill("c", "draft", "s1", "2026-03-04"),
  bill("d", "paid", "s1", "2026-03-02", 0),
  bill("e", "void", "s2", null),
  bill("f", "pending_approval", "s2", null),
];

describe("the bills a tab lists", () => {
  test.each([
    [{ tab: "to_pay" as const }, ["a", "b"]],
    [{ tab: "draft" as const }, ["c", "f"]],
    [{ tab: "paid" as const }, ["d"]],
    [{ tab: "void" as const }, ["e"]],
    [{ tab: "all" as const }, ["a", "b", "c", "d", "e", "f"]],
    [{ tab: "all" as const, supplier: "s1" }, ["a", "c", "d"]],
    // Due this week counts only what is still owed and has a due date by then.
    [{ tab: "all" as const, dueBy: "2026-03-08" }, ["a", "c"]],
    [{ tab: "to_pay" as const, dueBy: "2026-03-08", supplier: "s2" }, []],
  ])("%j", (filter, ids) => {
    expect(billsOfTab(BILLS, filter).map((each) => each.id)).toEqual(ids);
  });

  test("an unknown tab in the address is the default one", () => {
    expect([tabOf("paid"), tabOf("nonsense"), tabOf(undefined)]).toEqual(["paid", "to_pay", "to_pay"]);
  });

  test("the week ahead crosses months and leap days", () => {
    expect([addDays("2028-02-25", 7), addDays("2026-12-28", 7)]).toEqual(["2028-03-03", "2027-01-04"]);
  });
});

describe("the form as the engine reads it", () => {
  test("blank lines are left out and texts trimmed; a quantity that is no number goes as typed", () => {
    const typed = { ...blankLine("k2"), accountId: "acc", description: " Paper ", quantity: "-2", unitPrice: 5000, tax: "exempt:0" };
    const input = billInput({ contactId: "s1", issueDate: "2026-03-01", dueDate: "", supplierNumber: "  ", notes: "", lines: [blankLine("k1"), typed, { ...typed, key: "k3", quantity: "two" }] });
    expect(input).toMatchObject({ contactId: "s1", dueDate: null, supplierNumber: null, notes: null });
    expect(input.lines.map((line) => [line.description, line.quantity, line.taxClass, line.taxRateBps])).toEqual([
      ["Paper", -2, "exempt", 0],
      ["Paper", "two", "exempt", 0],
    ]);
  });

  test("a stored line comes back to the form unchanged", () => {
    const stored = { accountId: "acc", itemId: null, description: "Ink", quantity: 1.5, unitPrice: 200, discount: 0, taxClass: "standard", taxRateBps: 1600, priceIncludesVat: true, vatOverride: 30, overrideNote: "Rounded by supplier", poLineId: "po-line|x|0", receiptLineId: null };
    expect(lineInput(lineDraft("k", stored))).toEqual({ ...stored, discount: undefined });
  });

  test("allocations keep only the bills given an amount above zero", () => {
    expect(allocationsOf(new Map([["a", 100], ["b", null], ["c", 0], ["d", 5]]))).toEqual([
      { billId: "a", amount: 100 },
      { billId: "d", amount: 5 },
    ]);
  });
});

describe("what a bill's line may buy", () => {
  // The Kenyan chart's assets and two costs, as a new book has them.
  const chart = [
    { code: "1000", name: "Cash on hand", type: "asset", role: "cash" },
    { code: "1010", name: "M-PESA", type: "asset", role: "mobileMoney" },
    { code: "1020", name: "Bank account", type: "asset", role: "bank" },
    { code: "1100", name: "Customers owe us (receivables)", type: "asset", role: "receivables" },
    { code: "1200", name: "Stock (inventory)", type: "asset", role: "inventory" },
    { code: "1300", name: "VAT on purchases (input VAT)", type: "asset", role: "vatInput", taxTag: "ke.vat.input" },
    { code: "1310", name: "VAT withheld by customers", type: "asset", role: "vatWithheldByCustomers", taxTag: "ke.vat.withheld" },
    { code: "1500", name: "Equipment", type: "asset" },
    { code: "6000", name: "Rent", type: "expense" },
    { code: "6900", name: "Old costs", type: "expense", archived: true },
    { code: "4000", name: "Sales", type: "income", role: "sales" },
  ] as const;
  it("offers costs and the assets a business buys, never the money that pays or the VAT it claims", () => {
    const offered = chart.filter((account) => boughtOnABill({ id: account.code, ...account })).map((account) => account.name);
    expect(offered).toEqual(["Stock (inventory)", "Equipment", "Rent"]);
  });
});

describe("order matching tolerances as typed", () => {
  it.each([
    ["1", 100],
    [" 2.5 ", 250],
    ["0.01", 1],
    ["100", 10_000],
    ["100.01", 10_001],
    ["-1", -100],
    [".5", 50],
    ["0.015", null],
    ["1,5", null],
    ["", null],
    ["abc", null],
    ["1e2", null],
  ])("%j %% is %j basis points", (typed, bps) => {
    expect(bpsFromPercent(typed)).toBe(bps);
  });

  it("reads quantities as plain decimals and shows stored basis points back as the percentage typed", () => {
    expect([readNumber("0"), readNumber("2.5"), readNumber("-1"), readNumber("2."), readNumber("two"), readNumber("")]).toEqual([0, 2.5, -1, 2, null, null]);
    for (const typed of ["1", "2.5", "0.01", "100"]) expect(percentFromBps(bpsFromPercent(typed)!)).toBe(typed);
  });
});

describe("how a payment run can still be ended", () => {
  it.each<[RunStatus, ReturnType<typeof runEnding>]>([
    ["draft", "cancel"],
    ["pending_approval", "cancel"],
    ["approved", "cancel"],
    ["file_produced", "cancel"],
    ["paid", "undo"],
    ["partially_reversed", "undo"],
    ["reversed", null],
    ["cancelled", null],
  ])("a %s run: %s", (status, ending) => {
    expect(runEnding(status)).toBe(ending);
  });
});

describe("the account a payment run pays from", () => {
  it("is the first bank account, else the first money account", () => {
    const cash = { id: "cash", role: "cash" };
    const mpesa = { id: "mpesa", role: "mobileMoney" };
    expect(runAccountOf([cash, mpesa, { id: "bank", role: "bank" }, { id: "second", role: "bank" }])).toBe("bank");
    expect(runAccountOf([cash, mpesa])).toBe("cash");
    expect(runAccountOf([])).toBe("");
  });
});
