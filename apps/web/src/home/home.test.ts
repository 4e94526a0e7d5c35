import { describe, expect, it } from "vitest";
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
  trend,
  VIEWS,
  type QueueItem,
  type SectionId,
} from "./home-model";
import { cashChips } from "./home-screen";
import { planQuickActions, type QuickActionGate } from "./quick-actions";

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
  it.each([
    [150, 100, false, { direction: "up", percent: 50, change: 50, good: true }],
    [50, -100, false, { direction: "up", percent: 150, change: 150, good: true }],
    [300, 0, false, { direction: "up", percent: null, change: 300, good: true }],
    [80, 100, true, { direction: "down", percent: -20, change: -20, good: true }],
    [100, 100, false, { direction: "flat", percent: 0, change: 0, good: null }],
  ])("%i against %i (good when down %s) is %j", (current, previous, goodWhenDown, expected) => {
    expect(trend(current, previous, goodWhenDown)).toEqual(expected);
  });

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
    expect(mergedOrder(plan)).toEqual(["getStarted", "needs", "moneyNow", "comingUp", "owedOwe", "close", "activity", "install"]);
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
