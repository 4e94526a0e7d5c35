// @vitest-environment node
// The reports' rules over the real core module: the scope each read sends, the plain
// statements and their files, the split files, the sales and purchases breakdown, the
// aged tables and the drill-down's paging.
import { serveBuiltModules, TEST_MODULE_URLS } from "@/wasm/test-modules";
import { restrictScope, type ReportScope } from "@/kit/pickers/dimensions";

vi.mock("@/wasm/asset-urls", () => TEST_MODULE_URLS);

const { loadCoreModule } = await import("@/wasm/core");
const { filterOnly, filterOptions, splitOptions, withOptions } = await import("./scope");
const statements = await import("./statements");
const breakdown = await import("./breakdown");
const aged = await import("@/books/reports/aged");
const activity = await import("./activity");
const catalogue = await import("./catalogue");

beforeAll(async () => {
  serveBuiltModules();
  await loadCoreModule();
});
afterAll(() => vi.unstubAllGlobals());

describe("scope arguments", () => {
  const nairobi = { kind: "branch", id: "b-nai" } as const;
  const kitchen = { kind: "department", id: "d-kit" } as const;
  it.each<[string, ReportScope, unknown, unknown, unknown]>([
    ["nothing set sends nothing", { filter: null, split: null }, undefined, undefined, undefined],
    ["a branch filter", { filter: nairobi, split: null }, { filter: { branchId: "b-nai" } }, { filter: { branchId: "b-nai" } }, { branchId: "b-nai" }],
    ["a split alone", { filter: null, split: "branch" }, undefined, { byDimension: "branch" }, undefined],
    [
      "a department filter split by project",
      { filter: kitchen, split: "project" },
      { filter: { departmentId: "d-kit" } },
      { filter: { departmentId: "d-kit" }, byDimension: "project" },
      { departmentId: "d-kit" },
    ],
  ])("%s", (_name, scope, filtered, split, only) => {
    expect(filterOptions(scope)).toEqual(filtered);
    expect(splitOptions(scope)).toEqual(split);
    expect(filterOnly(scope)).toEqual(only);
  });

  it("holds a member restricted to branches to their first branch, never split by branch", () => {
    const restricted = restrictScope({ filter: null, split: "branch" }, ["b-msa", "b-nai"]);
    expect(filterOptions(restricted)).toEqual({ filter: { branchId: "b-msa" } });
    expect(splitOptions(restricted)).toEqual({ filter: { branchId: "b-msa" } });
    expect(splitOptions(restrictScope({ filter: nairobi, split: "project" }, ["b-msa", "b-nai"]))).toEqual({ filter: { branchId: "b-nai" }, byDimension: "project" });
  });

  it("leaves the options out of a call when there are none", () => {
    expect(withOptions({ to: "2024-03-31" }, undefined)).toEqual([{ to: "2024-03-31" }]);
    expect(withOptions({ to: "2024-03-31" }, { filter: { branchId: "b" } })).toEqual([{ to: "2024-03-31" }, { filter: { branchId: "b" } }]);
  });
});

const ACCOUNTS = [
  { id: "cash", code: "1000", name: "Cash on hand", type: "asset" as const },
  { id: "ar", code: "1100", name: "Customers owe us (receivables)", type: "asset" as const },
  { id: "ap", code: "2000", name: "We owe suppliers (payables)", type: "liability" as const },
  { id: "capital", code: "3000", name: "Owner's capital", type: "equity" as const },
  { id: "sales", code: "4000", name: "Sales", type: "income" as const },
  { id: "other", code: "4900", name: "Other income (to review)", type: "income" as const },
  { id: "cogs", code: "5000", name: "Cost of goods sold", type: "expense" as const },
  { id: "rent", code: "6100", name: "Rent", type: "expense" as const },
];

// Sales 12,000 and other income 500; costs of 4,000 stock and 6,000 rent; the owner put in 20,000.
const BALANCES = [
  { accountId: "cash", signed: 2_050_000 },
  { accountId: "ar", signed: 300_000 },
  { accountId: "ap", signed: -100_000 },
  { accountId: "capital", signed: -2_000_000 },
  { accountId: "sales", signed: -1_200_000 },
  { accountId: "other", signed: -50_000 },
  { accountId: "cogs", signed: 400_000 },
  { accountId: "rent", signed: 600_000 },
];

describe("plain statements", () => {
  it("names profit and loss in the owner's words, largest first", () => {
    const profit = statements.plainProfitAndLoss(ACCOUNTS, BALANCES);
    expect(profit.income).toMatchObject({ title: "Money you earned", totalLabel: "Total earned", total: 1_250_000 });
    expect(profit.income.rows.map((row) => [row.name, row.amount])).toEqual([
      ["Sales", 1_200_000],
      ["Other money in (sort out later)", 50_000],
    ]);
    expect(profit.costs.rows.map((row) => [row.name, row.amount])).toEqual([
      ["Rent", 600_000],
      ["Stock bought to sell", 400_000],
    ]);
    expect(profit.costs).toMatchObject({ title: "Money you spent on the business", totalLabel: "Total spent", total: 1_000_000 });
    expect(profit.profit).toBe(250_000);
  });

  it("keeps the year's profit in the owner's share and works out the worth", () => {
    const worth = statements.plainBalanceSheet(ACCOUNTS, BALANCES);
    expect(worth.owns).toMatchObject({ title: "What the business owns", total: 2_350_000 });
    expect(worth.owes).toMatchObject({ title: "What the business owes", totalLabel: "Total owed", total: 100_000 });
    expect(worth.stake.title).toBe("Your share (owner's money and profit kept)");
    expect(worth.stake.rows.map((row) => [row.accountId, row.name, row.amount])).toEqual([
      ["capital", "Owner put money in", 2_000_000],
      ["__earnings__", "Profit kept in the business", 250_000],
    ]);
    expect([worth.netWorth, worth.balanced]).toEqual([2_250_000, true]);
    const lopsided = BALANCES.map((balance) => (balance.accountId === "cash" ? { ...balance, signed: 2_250_000 } : balance));
    expect(statements.plainBalanceSheet(ACCOUNTS, lopsided).balanced).toBe(false);
  });

  it("writes a statement file as headings, rows, totals, gaps and the result", () => {
    const doc = statements.profitDocument(statements.plainProfitAndLoss(ACCOUNTS, BALANCES), {
      from: "2024-03-01",
      to: "2024-03-31",
      subtitle: "This month (1 Mar 2024 – 31 Mar 2024)",
      filters: "Branch: Nairobi",
    });
    expect(doc).toMatchObject({ kind: "report.profitAndLoss", title: "Profit & loss — did I make money?", from: "2024-03-01", to: "2024-03-31", filters: "Branch: Nairobi" });
    const [table] = doc.tables;
    expect(table!.columns.map((column) => [column.label, column.kind])).toEqual([
      ["Item", "text"],
      ["Amount", "money"],
    ]);
    expect(table!.rows).toEqual([
      { cells: ["Money you earned", null], style: "heading" },
      { cells: ["Sales", 1_200_000] },
      { cells: ["Other money in (sort out later)", 50_000] },
      { cells: ["Total earned", 1_250_000], style: "total" },
      { cells: [] },
      { cells: ["Money you spent on the business", null], style: "heading" },
      { cells: ["Rent", 600_000] },
      { cells: ["Stock bought to sell", 400_000] },
      { cells: ["Total spent", 1_000_000], style: "total" },
      { cells: [] },
      { cells: ["Profit", 250_000], style: "total" },
    ]);
  });

  it("closes a losing period with a loss and the balance sheet with the worth", () => {
    const losing = statements.plainProfitAndLoss(ACCOUNTS, [{ accountId: "rent", signed: 600_000 }]);
    expect(statements.profitDocument(losing, { to: "2024-03-31", subtitle: "" }).tables[0]!.rows.at(-1)).toEqual({ cells: ["Loss", -600_000], style: "total" });
    const worth = statements.worthDocument(statements.plainBalanceSheet(ACCOUNTS, BALANCES), { to: "2024-03-31", longDate: "31 Mar 2024" });
    expect(worth).toMatchObject({ kind: "report.balanceSheet", title: "What I own & owe", subtitle: "As at 31 Mar 2024", to: "2024-03-31" });
    expect(worth).not.toHaveProperty("from");
    expect(worth.tables[0]!.rows.at(-1)).toEqual({ cells: ["What the business is worth", 2_250_000], style: "total" });
  });

  it("writes a split file with a money column per dimension column and the total", () => {
    const doc = statements.splitDocument(
      { kind: "report.profitAndLoss", title: "Profit & loss — did I make money?", to: "2024-03-31" },
      {
        columns: [
          { key: "b-nai", label: "Nairobi", unassigned: false },
          { key: "__unassigned__", label: "Unassigned", unassigned: true },
        ],
        groups: [{ title: "Money you earned", totalLabel: "Total earned", rows: [{ name: "Sales", cells: { "b-nai": 700, __unassigned__: null }, total: 700 }], totals: { "b-nai": 700, __unassigned__: 0 }, total: 700 }],
        result: { label: "Profit", cells: { "b-nai": 700, __unassigned__: 0 }, total: 700 },
      },
    );
    const [table] = doc.tables;
    expect(table!.columns.map((column) => [column.label, column.kind, column.weight])).toEqual([
      ["Item", "text", 3],
      ["Nairobi", "money", 1],
      ["Unassigned", "money", 1],
      ["Total", "money", 1],
    ]);
    expect(table!.rows).toEqual([
      { cells: ["Money you earned"], style: "heading" },
      { cells: ["Sales", 700, null, 700] },
      { cells: ["Total earned", 700, 0, 700], style: "total" },
      { cells: [] },
      { cells: ["Profit", 700, 0, 700], style: "total" },
    ]);
  });
});

const PERIOD = { from: "2024-03-01", to: "2024-03-31" };

const line = (description: string, quantity: number, unitPrice: number, extra: Partial<import("./breakdown").SaleLine> = {}) => ({
  description,
  quantity,
  unitPrice,
  taxRateBps: 1_600,
  ...extra,
});

const invoice = (id: string, contactId: string, customerName: string, issueDate: string, status: string, total: number, lines = [line("Sugar 2kg", 1, total)]) => ({
  id,
  contactId,
  customerName,
  issueDate,
  status,
  subtotal: total,
  tax: Math.round(total * 0.16),
  total: total + Math.round(total * 0.16),
  lines,
});

describe("sales and purchases breakdown", () => {
  const invoices = [
    invoice("i1", "c-amina", "Amina Traders", "2024-03-05", "issued", 10_000, [
      line("Sugar 2kg", 2, 2_500),
      // An inclusive price of 5,800 holds 800 of VAT.
      line("  sugar 2KG ", 1, 5_800, { priceIncludesVat: true }),
    ]),
    invoice("i2", "c-baraka", "Baraka Hardware", "2024-03-09", "paid", 30_000, [line("Cement", 3, 10_000, { itemId: "item-cement" })]),
    invoice("i3", "c-amina", "Amina Traders", "2024-03-12", "draft", 99_000),
    invoice("i4", "c-amina", "Amina Traders", "2024-03-13", "void", 99_000),
    invoice("i5", "c-amina", "Amina Traders", "2024-02-28", "issued", 99_000, [line("Old stock", 1, 99_000, { priceIncludesVat: true })]),
    invoice("i6", "c-chausiku", "Chausiku", "2024-03-20", "issued", 30_000, [line("Delivery", 1, 30_000, { discount: 0 })]),
  ];
  const notes = [
    // Credits half the February invoice's inclusive line: 49,500 with 6,828 of VAT in it.
    { invoiceId: "i5", contactId: "c-amina", customerName: "Amina Traders", date: "2024-03-15", subtotal: 42_672, tax: 6_828, total: 49_500, lines: [{ invoiceLine: 0, description: "Old stock", quantity: 0.5, unitPrice: 99_000, taxRateBps: 1_600 }] },
    { invoiceId: "i2", contactId: "c-baraka", customerName: "Baraka Hardware", date: "2024-04-01", subtotal: 10_000, tax: 1_600, total: 11_600, lines: [{ invoiceLine: 0, description: "Cement", quantity: 1, unitPrice: 10_000, taxRateBps: 1_600 }] },
  ];

  it("counts issued and paid invoices of the period and takes credit notes off their customer", () => {
    expect(breakdown.salesByCustomer(invoices, notes, PERIOD).map((row) => [row.name, row.documents, row.net, row.tax, row.total])).toEqual([
      ["Baraka Hardware", 1, 30_000, 4_800, 34_800],
      ["Chausiku", 1, 30_000, 4_800, 34_800],
      ["Amina Traders", 1, 10_000 - 42_672, 1_600 - 6_828, 11_600 - 49_500],
    ]);
  });

  it("groups lines by item, else by their folded description, credit lines negative at the credited line's VAT inclusion", () => {
    const rows = breakdown.salesByItem(invoices, notes, PERIOD, new Map([["item-cement", "Cement 50kg bag"]]));
    expect(rows.map((row) => [row.name, row.quantity, row.amount])).toEqual([
      ["Cement 50kg bag", 3, 30_000],
      ["Delivery", 1, 30_000],
      ["Sugar 2kg", 3, 5_000 + 5_000],
      ["Old stock", -0.5, -42_672],
    ]);
    // Without the stock items an item's line goes by its description too.
    expect(breakdown.salesByItem(invoices, notes, PERIOD).map((row) => row.key)).toEqual(["text:cement", "text:delivery", "text:sugar 2kg", "text:old stock"]);
  });

  it("drops a group whose quantity and amount come to zero", () => {
    const sold = [invoice("s1", "c", "C", "2024-03-02", "issued", 1_000, [line("Soap", 1, 1_000)])];
    const back = [{ invoiceId: "s1", contactId: "c", customerName: "C", date: "2024-03-03", subtotal: 1_000, tax: 160, total: 1_160, lines: [{ invoiceLine: 0, description: "soap", quantity: 1, unitPrice: 1_000, taxRateBps: 1_600 }] }];
    expect(breakdown.salesByItem(sold, back, PERIOD)).toEqual([]);
  });

  it("prices a line as the forms do: thousandths of a quantity rounded, less the discount, inclusive VAT out", () => {
    expect(breakdown.lineNet(line("Rice", 1.005, 333))).toBe(335);
    expect(breakdown.lineNet(line("Rice", 2, 5_000, { discount: 1_000 }))).toBe(9_000);
    expect(breakdown.lineNet(line("Rice", 1, 11_600, { priceIncludesVat: true }))).toBe(10_000);
    expect(breakdown.lineNet({ ...line("Rice", 1, 11_600, { priceIncludesVat: true }), vatOverride: 1_000 })).toBe(10_600);
  });

  it("names suppliers from the contacts and leaves drafts, void bills and bills awaiting approval out", () => {
    const bill = (id: string, contactId: string, status: string, issueDate: string, total: number) => ({
      id,
      status,
      subtotal: total,
      tax: 0,
      total,
      input: { contactId, issueDate, lines: [{ ...line("Maize flour", 10, total / 10), taxRateBps: 0, itemId: null }] },
    });
    const bills = [
      bill("b1", "s-unga", "open", "2024-03-03", 40_000),
      bill("b2", "s-unga", "paid", "2024-03-04", 10_000),
      bill("b3", "s-maji", "open", "2024-03-05", 50_000),
      bill("b4", "s-maji", "pending_approval", "2024-03-06", 90_000),
      bill("b5", "s-maji", "draft", "2024-03-06", 90_000),
      bill("b6", "s-maji", "void", "2024-03-06", 90_000),
      bill("b7", "s-maji", "open", "2024-04-01", 90_000),
    ];
    const suppliers = [
      { id: "s-unga", name: "Unga Millers" },
      { id: "s-maji", name: "Maji Supplies" },
    ];
    // Equal totals fall back to the name.
    expect(breakdown.purchasesBySupplier(bills, suppliers, PERIOD).map((row) => [row.name, row.documents, row.total])).toEqual([
      ["Maji Supplies", 1, 50_000],
      ["Unga Millers", 2, 50_000],
    ]);
    expect(breakdown.purchasesByItem(bills, PERIOD).map((row) => [row.name, row.quantity, row.amount])).toEqual([["Maize flour", 30, 100_000]]);
    const doc = breakdown.breakdownDocument("purchases-supplier", breakdown.purchasesBySupplier(bills, suppliers, PERIOD), { ...PERIOD, subtitle: "March" });
    expect(doc.kind).toBe("report.purchasesBySupplier");
    expect(doc.tables[0]!.columns.map((column) => column.label)).toEqual(["Supplier", "Documents", "Before VAT", "VAT", "Total"]);
    expect(doc.tables[0]!.rows.at(-1)).toEqual({ cells: ["Total", 3, 100_000, 0, 100_000], style: "total" });
  });
});

describe("aged tables", () => {
  it("reads both ageings into the same five buckets and totals", () => {
    const owed = aged.receivablesTable({
      asAt: "2024-03-31",
      customers: [
        { contactId: "c1", customerName: "Amina", buckets: [100, 0, 50, 0, 25], outstanding: 175 },
        { contactId: "c2", customerName: "Baraka", buckets: [0, 10, 0, 0, 0], outstanding: 10 },
      ],
      outstanding: 185,
    });
    expect([owed.totals, owed.total]).toEqual([[100, 10, 50, 0, 25], 185]);
    const owing = aged.payablesTable({
      asAt: "2024-03-31",
      suppliers: [
        { contactId: "s1", supplierName: "Unga", current: 5, days1To30: 0, days31To60: 0, days61To90: 7, days90Plus: 1, outstanding: 13 },
        { contactId: "s2", supplierName: "Credit only", current: 0, days1To30: 0, days31To60: 0, days61To90: 0, days90Plus: 0, outstanding: 0 },
      ],
      outstanding: 13,
    });
    expect(owing.rows).toEqual([{ key: "s1", name: "Unga", buckets: [5, 0, 0, 7, 1], total: 13 }]);
    const doc = aged.agedPayablesDoc({ asAt: "2024-03-31", suppliers: [], outstanding: 0 }, { asAt: "2024-03-31", longDate: "31 Mar 2024" });
    expect(doc.tables[0]!.columns.map((column) => column.label)).toEqual(["Supplier", "Not due", "1–30 days", "31–60", "61–90", "90+", "Total"]);
    expect(aged.agedReceivablesDoc({ asAt: "2024-03-31", customers: [], outstanding: 0 }, { asAt: "2024-03-31", longDate: "31 Mar 2024" }).title).toBe("Who owes you, by age");
  });
});

describe("account drill-down", () => {
  it.each([
    [50, 120, true, 100],
    [450, 900, true, 500],
    [500, 900, false, 500],
    [50, 50, false, 100],
  ])("with %d shown of %d, more: %s, next limit %d", (shown, total, more, limit) => {
    expect(activity.canShowMore(shown, total)).toBe(more);
    expect(activity.nextLimit(shown)).toBe(limit);
  });

  it("writes the account's lines oldest first in the account's natural sign", () => {
    const doc = activity.accountActivityDoc(
      { name: "Sales", type: "income" },
      [
        { entryId: "e2", date: "2024-03-09", memo: "Till", amount: -300 },
        { entryId: "e1", date: "2024-03-02", memo: "=SUM(A1)", amount: -200 },
      ],
      { ...PERIOD, subtitle: "March" },
    );
    expect(doc).toMatchObject({ kind: "report.accountActivity", title: "Sales", from: "2024-03-01", to: "2024-03-31" });
    expect(doc.tables[0]!.columns.map((column) => [column.label, column.kind, column.weight])).toEqual([
      ["Date", "date", 1.2],
      ["Details", "text", 3],
      ["Amount", "money", 1.3],
    ]);
    expect(doc.tables[0]!.rows).toEqual([{ cells: ["2024-03-02", "=SUM(A1)", 200] }, { cells: ["2024-03-09", "Till", 300] }]);
  });
});

describe("the export catalogue", () => {
  it("knows the reports it can build and nothing else", () => {
    expect(catalogue.isReportExport("profit_and_loss")).toBe(true);
    expect(catalogue.isReportExport("invoices")).toBe(false);
    expect(catalogue.isReportExport("toString")).toBe(false);
    expect(catalogue.REPORT_EXPORTS.who_you_owe).toBe("report.agedPayables");
  });

  it("builds a named report from the engine's reads", async () => {
    const calls: [string, unknown[]][] = [];
    const answers: Record<string, unknown> = { listAccounts: ACCOUNTS, balances: BALANCES, monthlyTotals: [] };
    const client = new Proxy({}, { get: (_t, method: string) => async (...args: unknown[]) => (calls.push([method, args]), answers[method]) });
    const formatDate = (date: string) => `<${date}>`;
    const profit = await catalogue.buildReportExport(client, "profit_and_loss", PERIOD, formatDate);
    expect(profit).toMatchObject({ kind: "report.profitAndLoss", subtitle: "<2024-03-01> – <2024-03-31>" });
    expect(calls).toContainEqual(["balances", [PERIOD]]);
    const trial = await catalogue.buildReportExport(client, "trial_balance", { to: "2024-03-31" }, formatDate);
    expect(trial).toMatchObject({ kind: "report.trialBalance", subtitle: "As at <2024-03-31>" });
    await catalogue.buildReportExport(client, "month_by_month", { from: "2012-01-01", to: "2023-12-31" }, formatDate);
    expect(calls).toContainEqual(["monthlyTotals", [{ months: 120, to: "2023-12-31" }]]);
  });
});

describe("the chart's value axis", () => {
  it.each([
    [0, 1],
    [90, 25],
    [1_000, 250],
    [1_050_000, 500_000],
    [1_760_050, 500_000],
    [3_000_000, 1_000_000],
  ])("a largest value of %d is covered in four steps of %d", async (max, step) => {
    const { niceStep } = await import("./bar-chart");
    expect(niceStep(max)).toBe(step);
    expect(step * 4).toBeGreaterThanOrEqual(max);
  });
});
