import { describe, expect, it, vi } from "vitest";
import { checklist, checklistShows, stepAvailable, stepOrder, type StepGate } from "./get-started";
import {
  branchPickerShown,
  chosenBranch,
  closeCardShows,
  closeRowShows,
  comingUp,
  cutQueue,
  decideLens,
  greeting,
  groupByDay,
  groupQueue,
  isSimpleLayout,
  mergedOrder,
  monthToClose,
  planSections,
  VIEWS,
  type QueueItem,
  type SectionId,
} from "./home-model";
import { cashChips } from "./home-screen";
import { METHOD_POLICIES } from "@/engine/catalogue";
import { planQuickActions, QUICK_ACTIONS, type QuickActionGate } from "./quick-actions";
import { servedComingUp, servedQueue, type ServedReads } from "./queue";
import { branchTable } from "./across";

vi.mock("@/wasm/core", () => import("@/kit/test/fake-core"));

describe("lens", () => {
  it.each<[string[], boolean, string]>([
    [[], true, "owner"],
    [["team.manage"], false, "owner"],
    [["money.edit", "reports.view", "approvals.approve"], false, "finance"],
    [["approvals.approve", "reports.view"], false, "manager"],
    [["stock.edit"], false, "store"],
    [["stock.edit", "reports.view"], false, "self"],
    [["payroll.edit"], false, "hr"],
    [["people.edit", "sales.edit"], false, "hr"],
    [["sales.edit"], false, "sales"],
    [["sales.edit", "money.edit"], false, "self"],
    [["purchases.edit"], false, "purchasing"],
    [["requests.create"], false, "self"],
  ])("grants %j (device book %s) give the %s lens", (grants, device, lens) => {
    expect(decideLens(new Set(grants), device)).toBe(lens);
  });

  it.each<[Record<string, boolean>, boolean, boolean]>([
    [{ dimensions: false, payroll: false, approvals: false, requests: false, hr: false }, true, true],
    [{ dimensions: false, payroll: false, approvals: false, requests: false, hr: true }, true, false],
    // A module missing from the list counts as on.
    [{ dimensions: false, payroll: false, approvals: false, requests: false }, true, false],
    [{ dimensions: false, payroll: false, approvals: false, requests: false, hr: false }, false, false],
  ])("modules %j in a device book %s: simple %s", (modules, device, simple) => {
    expect(isSimpleLayout(device, modules)).toBe(simple);
  });

  it.each([
    [8, undefined, "Good morning"],
    [12, "Amina", "Good afternoon, Amina"],
    [17, null, "Good evening"],
  ])("at %i with %s greets %s", (hour, name, text) => {
    expect(greeting(hour, name)).toBe(text);
  });
});

const item = (at: number, over: Partial<QueueItem> = {}): QueueItem => ({
  kind: `k${at}`,
  group: "Books",
  urgency: 2,
  text: `item ${at}`,
  to: "/",
  ...over,
});

describe("needs you today", () => {
  const eight = Array.from({ length: 8 }, (_, at) => item(at));

  it.each([
    [false, false, 7, "Show all 8"],
    [true, false, 4, "See all"],
    [false, true, 8, null],
  ])("eight items on a small screen %s (all %s) show %i with %s", (small, all, shown, more) => {
    const cut = cutQueue(eight, small, all);
    expect([cut.shown.length, cut.more, cut.total]).toEqual([shown, more, 8]);
  });

  it("puts the urgent first, then the larger amount, and groups them in the lens's order", () => {
    const items = [
      item(1, { group: "Books", urgency: 2, amount: 500 }),
      item(2, { group: "Collect", urgency: 0, amount: 10 }),
      item(3, { group: "Books", urgency: 2, amount: 900 }),
      item(4, { group: "Approve", urgency: 1 }),
    ];
    expect(cutQueue(items, false, false).shown.map((entry) => entry.kind)).toEqual(["k2", "k4", "k3", "k1"]);
    expect(groupQueue(cutQueue(items, false, false).shown, VIEWS.finance.groups).map((entry) => entry.group)).toEqual([
      "Books",
      "Approve",
      "Collect",
    ]);
  });

  it.each([
    ["2026-12-01", "owner", true, false],
    ["2026-12-10", "owner", true, false],
    ["2026-12-11", "owner", false, true],
    ["2026-12-31", "simple", false, true],
    ["2026-12-20", "finance", true, false],
  ] as const)("on %s the %s lens shows the close card %s and the queue row %s", (today, lens, card, row) => {
    expect([closeCardShows(today, lens), closeRowShows(today, lens)]).toEqual([card, row]);
  });

  it.each([
    ["2026-05-05", "2026-05-01", false],
    ["2026-05-20", "2026-05-01", false],
    ["2026-05-20", "2026-04-30", true],
    ["2026-06-20", "2026-05-01", true],
  ] as const)("on %s a book started %s has a month to close: %s", (today, start, shows) => {
    expect(closeCardShows(today, "finance", start) || closeRowShows(today, "owner", start)).toBe(shows);
  });

  it.each([
    ["2026-12-05", { month: "2026-11", from: "2026-11-01", to: "2026-11-30" }],
    ["2026-01-09", { month: "2025-12", from: "2025-12-01", to: "2025-12-31" }],
    ["2024-03-02", { month: "2024-02", from: "2024-02-01", to: "2024-02-29" }],
  ])("on %s the month to close is %j", (today, month) => {
    expect(monthToClose(today)).toEqual(month);
  });
});

describe("coming up", () => {
  it("joins two bills due on one day into one row with their sum", () => {
    const rows = groupByDay(
      "bills",
      [
        { date: "2026-12-20", amount: 1_000 },
        { date: "2026-12-20", amount: 2_500 },
        { date: "2026-12-22", amount: 700 },
        { date: "2027-01-30", amount: 9 },
      ],
      "2026-12-17",
      "2026-12-31",
    );
    expect(rows.map((row) => [row.date, row.text, row.amount])).toEqual([
      ["2026-12-20", "Bills due · 2", 3_500],
      ["2026-12-22", "Bills due · 1", 700],
    ]);
  });

  it("sorts by date then kind, and shows 6 rows (4 on a small screen)", () => {
    const rows = [
      ...groupByDay("customers", [{ date: "2026-12-18", amount: 5 }], "2026-12-17", "2026-12-31"),
      ...groupByDay("bills", Array.from({ length: 7 }, (_, at) => ({ date: `2026-12-${18 + at}`, amount: 1 })), "2026-12-17", "2026-12-31"),
    ];
    const shown = comingUp(rows, false);
    expect(shown).toHaveLength(6);
    expect(shown.slice(0, 2).map((row) => row.kind)).toEqual(["bills", "customers"]);
    expect(comingUp(rows, true)).toHaveLength(4);
  });
});

describe("this month", () => {
  it("shows balances that are not zero, plus the first account of each money role set up", () => {
    const accounts = [
      { id: "c", name: "Cash", role: "cash" },
      { id: "m", name: "M-PESA", role: "mobileMoney" },
      { id: "m2", name: "Till M-PESA", role: "mobileMoney" },
      { id: "b", name: "Bank", role: "bank" },
      { id: "old", name: "Old bank", role: "bank", archived: true },
      { id: "s", name: "Sales", role: undefined },
    ];
    const balances = [
      { accountId: "c", signed: 500 },
      { accountId: "old", signed: 9 },
      { accountId: "s", signed: -500 },
    ];
    expect(cashChips(accounts, balances, ["mobileMoney"]).map((chip) => [chip.id, chip.balance])).toEqual([
      ["c", 500],
      ["m", 0],
    ]);
  });
});

describe("branches", () => {
  it.each([
    [{ dimensionsOn: true, lens: "owner", simple: false, branches: 1 }, false],
    [{ dimensionsOn: true, lens: "owner", simple: false, branches: 2 }, true],
    [{ dimensionsOn: false, lens: "owner", simple: false, branches: 3 }, false],
    [{ dimensionsOn: true, lens: "self", simple: false, branches: 3 }, false],
    [{ dimensionsOn: true, lens: "owner", simple: true, branches: 3 }, false],
  ] as const)("%j shows the branch picker: %s", (opts, shown) => {
    expect(branchPickerShown(opts)).toBe(shown);
  });

  it("ignores a stored branch that no longer exists", () => {
    expect(chosenBranch("gone", ["a", "b"])).toBeNull();
    expect(chosenBranch("a", ["a", "b"])).toBe("a");
  });
});

describe("layout", () => {
  const all = () => true;

  it("puts 'Get started' first and hides an empty queue in a book with no entries", () => {
    const plan = planSections(VIEWS.owner, all, { noEntries: true, emptyQueue: true });
    expect(plan.main[0]).toBe("getStarted");
    expect(plan.main).not.toContain("needs");
    expect(plan.rail).not.toContain("getStarted");
    const later = planSections(VIEWS.owner, all, { noEntries: false, emptyQueue: true });
    expect([later.main[0], later.rail[0]]).toEqual(["needs", "getStarted"]);
  });

  it("merges into one column with 'Coming up' right after the money", () => {
    const plan = planSections(VIEWS.owner, (section: SectionId) => section !== "across", { noEntries: false, emptyQueue: false });
    expect(mergedOrder(plan)).toEqual(["getStarted", "needs", "moneyNow", "comingUp", "owedOwe", "people", "close", "activity", "install"]);
  });
});

describe("get started", () => {
  const offered = (methods: string[]): StepGate => ({
    offers: (method) => methods.includes(method),
    grants: new Set(["reports.view", "settings.edit", "people.view"]),
    moduleOn: () => true,
    packId: "ke",
    isCloud: false,
    etimsVisible: true,
  });

  it("offers only the steps whose methods the engine serves; a statement step needs the import", () => {
    const order = stepOrder({ isCloud: false, profileSize: "solo", switching: false });
    const gate = offered(["postEntry"]);
    expect(order.filter((step) => stepAvailable(step, gate))).toEqual(["statement", "etims", "opening", "backup"]);
    expect(stepAvailable("sheet", offered(["postEntry"]))).toBe(false);
    expect(stepAvailable("sheet", offered(["postEntry", "importStatement"]))).toBe(true);
  });

  it("starts a switching business with moving across, and leaves out steps of unknown state", () => {
    expect(stepOrder({ isCloud: false, profileSize: "team", switching: true }).slice(0, 4)).toEqual(["switch", "sheet", "team", "customers"]);
    const steps = checklist({
      order: ["sale", "statement", "opening", "backup"],
      available: () => true,
      done: { sale: true, statement: false, opening: false },
      statementImported: false,
      mpesa: true,
    });
    expect(steps.map((step) => [step.id, step.label, step.action])).toEqual([
      ["sale", "Record your first sale", "Record"],
      ["statement", "Import your M-PESA statement", "Import"],
      ["opening", "Enter opening balances", "Enter"],
    ]);
    expect(checklistShows(steps, false)).toBe(true);
    expect(checklistShows(steps, true)).toBe(false);
    expect(checklistShows(steps.slice(0, 1), false)).toBe(false);
  });
});

describe("quick actions", () => {
  const everything: QuickActionGate = { offers: () => true, moduleOn: () => true, shows: () => true, canRecord: true, canQuickAdd: true };
  const labels = (actions: { label: string }[]) => actions.map((action) => action.label);

  it("names for each action a method the engine serves", () => {
    const unserved = Object.entries(QUICK_ACTIONS).filter(([, action]) => METHOD_POLICIES[action.method]?.served !== true);
    expect(unserved.map(([id, action]) => `${id}: ${action.method}`)).toEqual([]);
  });

  it("makes the first six buttons and keeps leave actions under More", () => {
    const plan = planQuickActions(VIEWS.owner.actions, everything, false);
    expect(labels(plan.buttons)).toEqual(["Record a sale", "Record an expense", "New invoice", "New bill", "Run payroll", "Import M-PESA"]);
    expect(labels(plan.more)).toEqual(["Record leave"]);
  });

  it("shows three buttons on a small screen when more than four actions remain", () => {
    expect(planQuickActions(VIEWS.owner.actions, everything, true).buttons).toHaveLength(3);
    expect(planQuickActions(VIEWS.simple.actions, everything, true).buttons).toHaveLength(4);
  });

  it("drops actions whose module is off, whose method is not offered, or whose sheet is not there", () => {
    const gate: QuickActionGate = {
      offers: (method) => method !== "createBill",
      moduleOn: (module) => module !== "payroll",
      shows: () => true,
      canRecord: false,
      canQuickAdd: true,
    };
    const plan = planQuickActions(VIEWS.owner.actions, gate, false);
    expect(labels([...plan.buttons, ...plan.more])).toEqual(["New invoice", "Import M-PESA", "Record leave"]);
  });

  it("drops actions whose screen still shows only its title", () => {
    const plan = planQuickActions(VIEWS.owner.actions, { ...everything, shows: (path) => path === "/money/import" }, false);
    expect(labels([...plan.buttons, ...plan.more])).toEqual(["Record a sale", "Record an expense", "Import M-PESA"]);
  });
});

describe("the queue and what is coming up, from the served reads", () => {
  const today = "2026-12-17";
  const bills = (dueDate: string, count: number, outstandingAsAt: number) => ({ dueDate, count, outstandingAsAt });
  const reads: ServedReads = {
    today,
    pendingLines: 72,
    billsDue: [bills("2026-12-15", 1, 5_000), bills("2026-12-20", 2, 8_000), bills("2026-12-30", 1, 2_000)],
    quotes: [{ status: "sent" }, { status: "sent" }, { status: "accepted" }],
    unsigned: [{ kind: "invoice" }, { kind: "credit_note" }],
    certificatesToFile: 1,
    shield: { count: 3, amount: 45_000 },
    paymentRuns: [{ id: "r1", status: "file_produced", input: { paymentDate: "2026-12-16" } }, { id: "r2", status: "draft", input: { paymentDate: "2026-12-18" } }],
    orders: [
      { id: "o1", number: "PO-0001", status: "sent", input: { expectedDate: "2026-12-22" } },
      { id: "o2", number: "PO-0002", status: "approved", input: { expectedDate: "2027-01-30" } },
    ],
    recurring: [
      { id: "s1", name: "Office rent", total: 60_000, nextDate: "2026-12-25", paused: false, state: "active" },
      { id: "s2", name: "Cleaning", total: 9_000, nextDate: "2026-12-20", paused: true, state: "paused" },
    ],
  };

  it("builds every served kind with its words, urgency and place", () => {
    expect(servedQueue(reads).map((item) => [item.kind, item.urgency, item.text, item.amount, item.to])).toEqual([
      ["review", 2, "72 imported transactions need a category", undefined, "/money/review"],
      ["billsLate", 0, "1 bill is overdue", 5_000, "/bills"],
      ["billsDue", 2, "2 bills due this week", 8_000, "/bills"],
      ["quotes", 3, "2 quotes waiting for a reply", undefined, "/invoices"],
      ["etims", 1, "1 invoice KRA hasn't signed", undefined, "/settings/etims"],
      ["wht", 2, "1 withholding certificate to file", undefined, "/tax"],
      ["shield", 3, "3 expenses have no eTIMS receipt", 45_000, "/tax"],
      ["paymentRun", 1, "Payment run of 16 Dec: confirm it was paid", undefined, "/bills/runs/r1"],
      ["poReceive", 2, "1 order waiting to be received", undefined, "/bills"],
    ]);
  });

  it("leaves a kind out while its read is not there or finds nothing", () => {
    expect(servedQueue({ today })).toEqual([]);
    expect(servedQueue({ today, pendingLines: 1, billsDue: [bills("2026-12-24", 1, 100)] }).map((item) => [item.text, item.urgency])).toEqual([
      ["1 imported transaction needs a category", 2],
      ["1 bill due this week", 2],
    ]);
  });

  it("dates bills by day, active repeating invoices and expected deliveries within 14 days", () => {
    expect(comingUp(servedComingUp(reads), false).map((item) => [item.date, item.text, item.amount])).toEqual([
      ["2026-12-20", "Bills due · 2", 8_000],
      ["2026-12-22", "Delivery · PO-0001", undefined],
      ["2026-12-25", "Recurring invoice · Office rent", 60_000],
      ["2026-12-30", "Bills due · 1", 2_000],
    ]);
  });
});

describe("the payroll rows, from the recorded runs", () => {
  const today = "2026-12-17";
  const due = (runId: string | null, kind: string, outstanding: number, dueDate = "2027-01-09", period = "2026-12") => ({ runId, period, dueDate, payee: { kind }, outstanding });
  const run = (id: string, payDate: string, status: string, net: unknown, entryId: string | null = null, reversalEntryId: string | null = null) => ({ id, period: payDate.slice(0, 7), payDate, status, entryId, reversalEntryId, totals: { net } });

  it.each([
    [
      "net pay per run, counted once however many rows repeat it",
      { payrollDue: [due("r1", "employee", 3_000_000), due("r1", "everyone", 3_000_000), due("r2", "employee", 1_000_000), due("r2", "employee", 0)] },
      [["payrollNet", 1, "Net pay still owed on 2 payroll runs", 4_000_000, "/payroll"]],
    ],
    [
      "one month's deductions, due later",
      { toRemit: [{ period: "2026-11", amount: 900_000 }], payrollDue: [due(null, "liability", 900_000, "2026-12-09", "2026-11")] },
      [["remit", 0, "PAYE and deductions for November to remit", 900_000, "/payroll"]],
    ],
    [
      "several months, from the earliest; due today",
      { toRemit: [{ period: "2026-12", amount: 500_000 }, { period: "2026-11", amount: 400_000 }], payrollDue: [due(null, "liability", 400_000, today, "2026-11")] },
      [["remit", 1, "PAYE and deductions for 2 months to remit, from November", 900_000, "/payroll"]],
    ],
    ["advances with a balance", { advances: [{ balance: 500_000 }, { balance: 0 }] }, [["advances", 3, "1 salary advance to recover", undefined, "/payroll"]]],
    ["a month not started, its pay date in three days", { payrollNext: { period: "2026-12", payDate: "2026-12-20", status: "none" } }, [["payrollStart", 1, "December payroll not started", undefined, "/payroll"]]],
    ["a month not started and overdue", { payrollNext: { period: "2026-12", payDate: "2026-12-16", status: "none" } }, [["payrollStart", 0, "December payroll not started", undefined, "/payroll"]]],
    ["a month not started, its pay date further than ten days", { payrollNext: { period: "2026-12", payDate: "2026-12-28", status: "none" } }, []],
    ["a month already started", { payrollNext: { period: "2026-12", payDate: "2026-12-20", status: "draft" } }, []],
    ["nothing owed", { payrollDue: [due("r1", "employee", 0)], toRemit: [], advances: [{ balance: 0 }] }, []],
  ])("%s", (_, reads, rows) => {
    expect(servedQueue({ today, ...reads }).map((item) => [item.kind, item.urgency, item.text, item.amount, item.to])).toEqual(rows);
  });

  it("shows payday of the next run with the last recorded net pay as a guide", () => {
    const runs = [run("r0", "2026-11-28", "paid", 6_000_000, "e0"), run("rx", "2026-10-28", "paid", 1, "e9", "e10"), run("r1", "2026-12-28", "draft", 0), run("r2", "2027-02-28", "draft", 0)];
    expect(servedComingUp({ today, payrollRuns: runs })).toEqual([{ kind: "payday", date: "2026-12-28", text: "Payday · December", amount: 6_000_000, approx: true, to: "/payroll" }]);
    // Pay the reply keeps back shows no guess.
    expect(servedComingUp({ today, payrollRuns: [run("r0", "2026-11-28", "paid", null, "e0"), run("r1", "2026-12-28", "approved", 0, "e1")] })).toEqual([{ kind: "payday", date: "2026-12-28", text: "Payday · December", to: "/payroll" }]);
  });
});

describe("the payday guide, beside a one-off run", () => {
  const today = "2026-12-17";
  const run = (id: string, payDate: string, status: string, net: number, kind = "regular", entryId: string | null = null) => ({ id, period: payDate.slice(0, 7), payDate, status, kind, entryId, reversalEntryId: null, totals: { net } });

  it.each([
    ["a leaver's final pay paid nothing net: the month before guides", [run("r0", "2026-11-28", "paid", 3_902_915, "regular", "e0"), run("f1", "2026-12-05", "paid", 0, "oneOff", "e1"), run("r1", "2026-12-28", "draft", 0)], { amount: 3_902_915, approx: true }],
    ["a recorded run shows its own net pay", [run("f1", "2026-12-05", "paid", 0, "oneOff", "e1"), run("r1", "2026-12-28", "approved", 3_902_915, "regular", "e2")], { amount: 3_902_915 }],
    ["a draft final pay is no payday, and nothing guides a first month", [run("f1", "2026-12-20", "draft", 150_000, "oneOff"), run("r1", "2026-12-28", "draft", 0)], {}],
  ])("%s", (_, payrollRuns, amount) => {
    expect(servedComingUp({ today, payrollRuns })).toEqual([{ kind: "payday", date: "2026-12-28", text: "Payday · December", ...amount, to: "/payroll" }]);
  });

  it("takes the guide from the month last paid when no recorded run is listed", () => {
    const payrollNext = { period: "2026-12", payDate: "2026-12-28", status: "draft", lastNet: 2_500_000 };
    expect(servedComingUp({ today, payrollNext, payrollRuns: [run("r1", "2026-12-28", "draft", 0)] })[0]).toMatchObject({ amount: 2_500_000, approx: true });
  });
});

describe("the rows that wait for a person's next step", () => {
  const today = "2026-12-17";
  const request = (id: string, kind: string, status: string, fulfilment: { paid: boolean; inPayroll?: boolean } | null = null, requesterId = "u2") => ({ id, requesterId, status, input: { kind }, fulfilment });
  const inboxRow = (docId: string, amount: number | null, waitingSince: string, docKind = "bill") => ({ docKind, docId, title: `Bill ${docId}`, counterparty: "Unga Ltd", amount, waitingSince });
  const steps = { userId: "u1", claims: true, toOrder: true, fulfils: new Set(["stock"]) };
  const line = (accountId: string, name: string, budget: number, actual: number, accountType = "expense") => ({ accountId, name, accountType, budget, actual });

  it.each([
    [
      "clashed changes, each a row to dismiss",
      { clashes: [{ id: "c1", text: "Invoice: renamed" }, { id: "c2", text: "Bill: skipped" }] },
      [["syncClash", 1, "2 offline changes clashed", undefined, "/settings/sync"]],
    ],
    ["one clashed change", { clashes: [{ id: "c1", text: "Invoice" }] }, [["syncClash", 1, "1 offline change clashed", undefined, "/settings/sync"]]],
    [
      "approvals, late once the oldest waited two days",
      { approvals: [inboxRow("b1", 100_000, "2026-12-15T08:00:00Z"), inboxRow("b2", null, "2026-12-17T08:00:00Z")] },
      [["approvals", 0, "2 waiting for your approval", 100_000, "/approvals"]],
    ],
    ["approvals waiting since yesterday", { approvals: [inboxRow("b1", 100_000, "2026-12-16T08:00:00Z")] }, [["approvals", 1, "1 waiting for your approval", 100_000, "/approvals"]]],
    [
      "fifty approvals or more, without a sum",
      { approvals: Array.from({ length: 50 }, (_, at) => inboxRow(`b${at}`, 1, "2026-12-17")) },
      [["approvals", 1, "50+ waiting for your approval", undefined, "/approvals"]],
    ],
    [
      "a draft run the user may approve, paid in three days",
      { mayApprovePayroll: true, payrollNext: { period: "2026-12", payDate: "2026-12-20", status: "draft", runId: "r1" } },
      [["payrollApprove", 1, "December payroll is ready to approve", undefined, "/payroll/r1"]],
    ],
    ["a draft run the user may not approve", { mayApprovePayroll: false, mayStartPayroll: false, payrollNext: { period: "2026-12", payDate: "2026-12-20", status: "none" } }, []],
    [
      "requests: claims to pay, purchases to order, and the next steps of others and of the user's own",
      {
        requestSteps: steps,
        requests: [
          request("e1", "expense", "fulfilled", { paid: false }),
          request("e2", "expense", "fulfilled", { paid: false, inPayroll: true }),
          request("e3", "expense", "fulfilled", { paid: true }),
          request("p1", "purchase", "approved"),
          request("p2", "purchase", "approved"),
          request("s1", "stock", "approved"),
          request("x1", "expense", "approved"),
          request("d1", "stock", "draft", null, "u1"),
          request("d2", "stock", "draft", null, "u2"),
        ],
      },
      [
        ["claims", 2, "1 expense claim to pay or add to payroll", undefined, "/requests"],
        ["toOrder", 1, "2 approved purchase requests to order", undefined, "/requests"],
        ["requests", 1, "2 requests need a next step", undefined, "/requests"],
      ],
    ],
    [
      "transfers sent, and stock oversold, low or out",
      { transfers: [{ status: "sent" }, { status: "received" }], stock: { itemCount: 9, oversold: 1, low: 2, out: 1, value: 0, items: [] } },
      [
        ["transferIn", 2, "1 stock transfer to receive", undefined, "/stock"],
        ["oversold", 1, "1 item oversold", undefined, "/stock"],
        ["lowStock", 2, "3 items running low or out", undefined, "/stock"],
      ],
    ],
    [
      "the worst expense line over budget",
      { budgetLines: [line("a", "Fuel", 100_000, 150_000), line("b", "Rent", 1_000_000, 1_300_000), line("c", "Sales", 100, 900, "income"), line("d", "Water", 0, 5)] },
      [["overBudget", 3, "Rent is 30% over budget", undefined, "/budgets"]],
    ],
    [
      "the first tax return due within seven days, and how many more",
      { taxDeadlines: [{ name: "VAT return", due: "2026-12-20", days: 3 }, { name: "PAYE return", due: "2026-12-24", days: 7 }, { name: "Turnover tax", due: "2026-12-30", days: 13 }] },
      [["tax", 2, "VAT return due 20 Dec (+1 more)", undefined, "/tax"]],
    ],
    ["a return missed two days ago", { taxDeadlines: [{ name: "VAT return", due: "2026-12-15", days: -2 }] }, [["tax", 0, "VAT return overdue since 15 Dec", undefined, "/tax"]]],
    ["a return due today", { taxDeadlines: [{ name: "VAT return", due: today, days: 0 }] }, [["tax", 1, "VAT return due 17 Dec", undefined, "/tax"]]],
    ["a return missed too long ago, and one due too far on", { taxDeadlines: [{ name: "VAT return", due: "2026-12-01", days: -16 }, { name: "PAYE return", due: "2026-12-30", days: 13 }] }, []],
  ])("%s", (_, reads, rows) => {
    expect(servedQueue({ today, ...reads }).map((item) => [item.kind, item.urgency, item.text, item.amount, item.to])).toEqual(rows);
  });

  it("lists the first three approvals with their counterparty, amount, wait and document", () => {
    const approvals = [inboxRow("b1", 100_000, "2026-12-14"), inboxRow("b2", null, "2026-12-17"), inboxRow("po1", 5, "2026-12-16", "purchase_order"), inboxRow("j1", 9, "2026-12-16", "journal")];
    expect(servedQueue({ today, approvals })[0]?.rows).toEqual([
      { title: "Bill b1 · Unga Ltd", amount: 100_000, detail: "3 days", to: "/bills/b1" },
      { title: "Bill b2 · Unga Ltd", detail: "today", to: "/bills/b2" },
      { title: "Bill po1 · Unga Ltd", amount: 5, detail: "1 day", to: "/bills/orders/po1" },
    ]);
    expect(servedQueue({ today, clashes: [{ id: "c1", text: "Invoice: renamed" }] })[0]?.rows).toEqual([{ title: "Invoice: renamed", dismiss: "c1" }]);
  });

  it("dates the tax returns due within 14 days in what is coming up", () => {
    const taxDeadlines = [{ name: "VAT return", due: "2026-12-15", days: -2 }, { name: "PAYE return", due: "2026-12-24", days: 7 }, { name: "Turnover tax", due: "2026-12-31", days: 14 }, { name: "Rental income", due: "2027-01-05", days: 19 }];
    expect(servedComingUp({ today, taxDeadlines }).map((item) => [item.kind, item.date, item.text, item.to])).toEqual([
      ["tax", "2026-12-24", "PAYE return", "/tax"],
      ["tax", "2026-12-31", "Turnover tax", "/tax"],
    ]);
  });
});

describe("across the business, by branch", () => {
  const westlands = { id: "w", name: "Westlands" };
  const thika = { id: "t", name: "Thika" };
  const closed = { id: "c", name: "Old shop", archived: true };
  const figures = (moneyIn: number, income: number, expenses: number) => ({ moneyIn, moneyOut: expenses, income, expenses });
  const month = (name: string, columns: [typeof westlands | null, ReturnType<typeof figures>][]) => ({
    month: name,
    ...figures(columns.reduce((sum, [, value]) => sum + value.moneyIn, 0), 0, 0),
    columns: columns.map(([dimension, value]) => ({ dimension, value })),
  });
  const zero = figures(0, 0, 0);

  it("rows each branch with this month, the change of its profit, its cash and what it is owed; Unassigned last", () => {
    const months = [
      month("2026-11", [[westlands, figures(80_000, 80_000, 30_000)], [thika, zero], [closed, zero], [null, zero]]),
      month("2026-12", [[westlands, figures(100_000, 100_000, 40_000)], [thika, figures(20_000, 20_000, 5_000)], [closed, zero], [null, figures(5_000, 5_000, 0)]]),
    ];
    const balances = [
      { accountId: "cash", columns: [{ dimension: westlands, value: 60_000 }, { dimension: thika, value: 15_000 }, { dimension: null, value: 5_000 }] },
      { accountId: "rent", columns: [{ dimension: westlands, value: 40_000 }] },
    ];
    const receivables = { byDimension: [{ dimension: thika, value: { outstanding: 7_000 } }] };
    const table = branchTable(months, { balances, moneyAccounts: new Set(["cash"]), receivables });
    expect(table.rows.map((row) => [row.name, row.moneyIn, row.profit, row.change, row.cash, row.owed])).toEqual([
      ["Westlands", 100_000, 60_000, 20, 60_000, 0],
      ["Thika", 20_000, 15_000, null, 15_000, 7_000],
      ["Unassigned", 5_000, 5_000, null, 5_000, 0],
    ]);
    expect(table.mostUnassigned).toBe(false);
  });

  it("says most entries have no branch when Unassigned holds over half of this month's money in", () => {
    const table = branchTable([month("2026-12", [[westlands, figures(10_000, 10_000, 0)], [thika, zero], [null, figures(30_000, 30_000, 0)]])]);
    expect(table.rows.map((row) => row.name)).toEqual(["Westlands", "Thika", "Unassigned"]);
    expect(table.mostUnassigned).toBe(true);
  });
});
