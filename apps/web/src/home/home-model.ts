// The home screen's decisions, apart from how it draws them: the lens and its view,
// the work queue's order and cut, what is coming up, the close reminder, trends and
// the "Get started" checklist.

export type Lens = "owner" | "finance" | "manager" | "store" | "hr" | "sales" | "purchasing" | "self";
export type ViewName = Lens | "simple";

export type SectionId =
  | "needs"
  | "moneyNow"
  | "owedOwe"
  | "across"
  | "getStarted"
  | "comingUp"
  | "close"
  | "activity"
  | "install"
  | "stockGlance"
  | "people"
  | "salesGlance"
  | "myRequests"
  | "myPay"
  | "myLeave"
  | "recent";

export type QueueGroup = "Approve" | "Pay" | "Collect" | "Payroll" | "Stock" | "Tax" | "Books" | "People";
export type AcrossTab = "branches" | "people" | "budget";

export type QuickActionId =
  | "sale"
  | "money"
  | "expense"
  | "invoice"
  | "bill"
  | "payroll"
  | "mpesa"
  | "statement"
  | "paymentRun"
  | "journal"
  | "reconcile"
  | "approvals"
  | "reports"
  | "request"
  | "requestMoney"
  | "claim"
  | "requestStock"
  | "receive"
  | "issue"
  | "transfer"
  | "count"
  | "employee"
  | "advance"
  | "quote"
  | "customer"
  | "order"
  | "leave"
  | "recordLeave";

export interface HomeView {
  main: SectionId[];
  rail: SectionId[];
  cash: boolean;
  owed: boolean;
  owe: boolean;
  tabs: AcrossTab[];
  groups: QueueGroup[];
  actions: QuickActionId[];
}

const DEFAULT_GROUPS: QueueGroup[] = ["Approve", "Pay", "Collect", "Payroll", "Stock", "Tax", "Books", "People"];
const OWNER_RAIL: SectionId[] = ["getStarted", "comingUp", "people", "close", "activity", "install"];

export const VIEWS: Readonly<Record<ViewName, HomeView>> = {
  owner: {
    main: ["needs", "moneyNow", "owedOwe", "across"],
    rail: OWNER_RAIL,
    cash: true,
    owed: true,
    owe: true,
    tabs: ["branches", "people", "budget"],
    groups: DEFAULT_GROUPS,
    actions: ["sale", "expense", "invoice", "bill", "payroll", "mpesa", "recordLeave"],
  },
  finance: {
    main: ["needs", "moneyNow", "owedOwe", "across"],
    rail: OWNER_RAIL,
    cash: true,
    owed: true,
    owe: true,
    tabs: ["branches", "people", "budget"],
    groups: ["Books", "Tax", "Pay", "Approve", "Collect", "Payroll", "Stock", "People"],
    actions: ["money", "statement", "bill", "paymentRun", "journal", "reconcile"],
  },
  manager: {
    main: ["needs", "moneyNow", "across", "owedOwe", "people"],
    rail: ["activity"],
    cash: false,
    owed: false,
    owe: true,
    tabs: ["budget", "branches", "people"],
    groups: DEFAULT_GROUPS,
    actions: ["approvals", "reports", "request"],
  },
  store: {
    main: ["needs", "stockGlance"],
    rail: ["comingUp"],
    cash: false,
    owed: false,
    owe: false,
    tabs: [],
    groups: ["Stock", "Approve", "Pay", "Collect", "Payroll", "Tax", "Books", "People"],
    actions: ["receive", "issue", "transfer", "count", "request"],
  },
  hr: {
    main: ["needs", "people", "across"],
    rail: ["comingUp"],
    cash: false,
    owed: false,
    owe: false,
    tabs: ["people"],
    groups: ["Payroll", "People", "Approve", "Pay", "Collect", "Stock", "Tax", "Books"],
    actions: ["payroll", "employee", "advance", "recordLeave"],
  },
  sales: {
    main: ["needs", "owedOwe", "moneyNow", "salesGlance"],
    rail: [],
    cash: false,
    owed: true,
    owe: false,
    tabs: [],
    groups: ["Collect", "Approve", "Pay", "Payroll", "Stock", "Tax", "Books", "People"],
    actions: ["invoice", "quote", "sale", "customer"],
  },
  purchasing: {
    main: ["needs", "owedOwe"],
    rail: [],
    cash: false,
    owed: false,
    owe: true,
    tabs: [],
    groups: ["Stock", "Pay", "Approve", "Collect", "Payroll", "Tax", "Books", "People"],
    actions: ["order", "bill", "receive"],
  },
  self: {
    main: ["myRequests", "myPay", "myLeave"],
    rail: [],
    cash: false,
    owed: false,
    owe: false,
    tabs: [],
    groups: DEFAULT_GROUPS,
    actions: ["requestMoney", "claim", "requestStock", "leave"],
  },
  simple: {
    main: ["getStarted", "moneyNow", "needs", "recent", "owedOwe", "install"],
    rail: [],
    cash: true,
    owed: true,
    owe: false,
    tabs: [],
    groups: DEFAULT_GROUPS,
    actions: ["sale", "expense", "invoice", "mpesa"],
  },
};

/** The role view, from the user's grants; a device book is always the owner's. */
export function decideLens(grants: ReadonlySet<string>, deviceBook: boolean): Lens {
  const has = (grant: string) => grants.has(grant);
  if (deviceBook || has("team.manage")) return "owner";
  if (has("money.edit") && has("reports.view")) return "finance";
  if (has("approvals.approve") && !has("money.edit")) return "manager";
  if (has("stock.edit") && !has("reports.view")) return "store";
  if ((has("payroll.edit") || has("people.edit")) && !has("reports.view")) return "hr";
  if (has("sales.edit") && !has("money.edit")) return "sales";
  if (has("purchases.edit") && !has("money.edit")) return "purchasing";
  return "self";
}

const NOT_SIMPLE_MODULES = ["dimensions", "payroll", "approvals", "requests", "hr"];

/** A device book with none of the bigger modules on uses the simple view. */
export function isSimpleLayout(deviceBook: boolean, modules: Record<string, boolean>): boolean {
  return deviceBook && NOT_SIMPLE_MODULES.every((module) => modules[module] === false);
}

export function greeting(hour: number, firstName?: string | null): string {
  const part = hour < 12 ? "Good morning" : hour < 17 ? "Good afternoon" : "Good evening";
  return firstName ? `${part}, ${firstName}` : part;
}

/** The branch picker: dimensions on, not the self lens, not simple, and two branches at least. */
export function branchPickerShown(opts: { dimensionsOn: boolean; lens: Lens; simple: boolean; branches: number }): boolean {
  return opts.dimensionsOn && opts.lens !== "self" && !opts.simple && opts.branches >= 2;
}

/** A stored branch counts only while it is still one of the active branches. */
export function chosenBranch(stored: string | null, branchIds: readonly string[]): string | null {
  return stored && branchIds.includes(stored) ? stored : null;
}

// Plural forms of the queue's texts: "(s)" and the "is/are" pairs take their second form
// when the count is not 1.
export function plural(count: number, one: string, many: string): string {
  return count === 1 ? one : many;
}

export interface QueueRow {
  title: string;
  amount?: number;
  detail?: string;
  to?: string;
  /** The id a "Dismiss" on the row hands back. */
  dismiss?: string;
}

export interface QueueItem {
  kind: string;
  group: QueueGroup;
  /** 0 is the most urgent ("Late"). */
  urgency: number;
  text: string;
  amount?: number;
  to: string;
  search?: Record<string, string | boolean>;
  rows?: QueueRow[];
}

/** By urgency, then by the larger amount. */
export function sortQueue(items: readonly QueueItem[]): QueueItem[] {
  return [...items].sort((a, b) => a.urgency - b.urgency || (b.amount ?? 0) - (a.amount ?? 0));
}

export const QUEUE_SHOWN = 7;
export const QUEUE_SHOWN_SMALL = 4;

export interface QueueCut {
  shown: QueueItem[];
  total: number;
  /** "Show all <n>" (small screens: "See all"); null when everything shows. */
  more: string | null;
}

/** The first 7 (4 on small screens) of the sorted queue, unless all are asked for. */
export function cutQueue(items: readonly QueueItem[], small: boolean, showAll: boolean): QueueCut {
  const sorted = sortQueue(items);
  const limit = small ? QUEUE_SHOWN_SMALL : QUEUE_SHOWN;
  if (showAll || sorted.length <= limit) return { shown: sorted, total: sorted.length, more: null };
  return { shown: sorted.slice(0, limit), total: sorted.length, more: small ? "See all" : `Show all ${sorted.length}` };
}

/** The shown items under their groups, in the lens's group order. */
export function groupQueue(items: readonly QueueItem[], order: readonly QueueGroup[]): { group: QueueGroup; items: QueueItem[] }[] {
  return order
    .map((group) => ({ group, items: items.filter((item) => item.group === group) }))
    .filter((entry) => entry.items.length > 0);
}

// ---- Month-end close ----

export const CLOSE_CARD_LAST_DAY = 10;

/** The month to close: the one before today's, as its first and last day. */
export function monthToClose(today: string): { month: string; from: string; to: string } {
  const year = Number(today.slice(0, 4));
  const month = Number(today.slice(5, 7));
  const prevYear = month === 1 ? year - 1 : year;
  const prevMonth = month === 1 ? 12 : month - 1;
  const last = new Date(Date.UTC(prevYear, prevMonth, 0)).getUTCDate();
  const mm = String(prevMonth).padStart(2, "0");
  const yyyy = String(prevYear).padStart(4, "0");
  return { month: `${yyyy}-${mm}`, from: `${yyyy}-${mm}-01`, to: `${yyyy}-${mm}-${String(last).padStart(2, "0")}` };
}

/** A book that started after last month ended has no month to close, whatever the day. */
function hasMonthToClose(today: string, bookStart: string | null): boolean {
  return !bookStart || bookStart <= monthToClose(today).to;
}

/** The close card: the first ten days of a month for every lens, always for finance. */
export function closeCardShows(today: string, lens: ViewName, bookStart: string | null = null): boolean {
  return hasMonthToClose(today, bookStart) && (lens === "finance" || Number(today.slice(8, 10)) <= CLOSE_CARD_LAST_DAY);
}

/** The queue's close row: after the tenth, except for finance (whose card always shows). */
export function closeRowShows(today: string, lens: ViewName, bookStart: string | null = null): boolean {
  return hasMonthToClose(today, bookStart) && lens !== "finance" && Number(today.slice(8, 10)) > CLOSE_CARD_LAST_DAY;
}

// ---- Coming up ----

export type ComingKind = "payday" | "tax" | "bills" | "customers" | "recurring" | "delivery" | "people";
const COMING_ORDER: readonly ComingKind[] = ["payday", "tax", "bills", "customers", "recurring", "delivery", "people"];

export interface ComingItem {
  kind: ComingKind;
  date: string;
  text: string;
  amount?: number;
  /** An amount shown as "≈": a guide from an earlier figure. */
  approx?: boolean;
  to: string;
  search?: Record<string, string>;
}

export const COMING_UP_DAYS = 14;
export const COMING_SHOWN = 6;
export const COMING_SHOWN_SMALL = 4;

export interface DatedAmount {
  date: string;
  amount: number;
  /** How many the row stands for, when more than one. */
  count?: number;
}

/** Bills (or customers' payments) due on one day become one row with their count and sum. */
export function groupByDay(kind: "bills" | "customers", due: readonly DatedAmount[], from: string, to: string): ComingItem[] {
  const days = new Map<string, { count: number; sum: number }>();
  for (const row of due) {
    if (row.date < from || row.date > to) continue;
    const day = days.get(row.date) ?? { count: 0, sum: 0 };
    day.count += row.count ?? 1;
    day.sum += row.amount;
    days.set(row.date, day);
  }
  const label = kind === "bills" ? "Bills due" : "Customers due to pay";
  return [...days].map(([date, day]) => ({
    kind,
    date,
    text: `${label} · ${day.count}`,
    amount: day.sum,
    to: kind === "bills" ? "/bills" : "/invoices",
  }));
}

/** By date, then by kind; the first 6 (4 on small screens). */
export function comingUp(items: readonly ComingItem[], small: boolean): ComingItem[] {
  const sorted = [...items].sort(
    (a, b) => a.date.localeCompare(b.date) || COMING_ORDER.indexOf(a.kind) - COMING_ORDER.indexOf(b.kind),
  );
  return sorted.slice(0, small ? COMING_SHOWN_SMALL : COMING_SHOWN);
}

// ---- Layout ----

export interface SectionPlan {
  main: SectionId[];
  rail: SectionId[];
}

/**
 * Where the visible sections go. A book with no entries yet puts "Get started" first in
 * the main column, and an empty "Needs you today" card is left out.
 */
export function planSections(
  view: HomeView,
  visible: (section: SectionId) => boolean,
  opts: { noEntries: boolean; emptyQueue: boolean },
): SectionPlan {
  const keep = (section: SectionId) =>
    visible(section) && !(section === "needs" && opts.noEntries && opts.emptyQueue);
  let main = view.main.filter(keep);
  let rail = view.rail.filter(keep);
  if (opts.noEntries && rail.includes("getStarted")) {
    rail = rail.filter((section) => section !== "getStarted");
    main = ["getStarted", ...main.filter((section) => section !== "getStarted")];
  }
  return { main, rail };
}

/** The single column of small screens (or an empty rail): merged in one order. */
export function mergedOrder(plan: SectionPlan): SectionId[] {
  const all = [...plan.main, ...plan.rail];
  const order: SectionId[] = [];
  if (all.includes("getStarted")) order.push("getStarted");
  for (const section of plan.main) {
    if (section === "getStarted") continue;
    order.push(section);
    if (section === "moneyNow" && plan.rail.includes("comingUp")) order.push("comingUp");
  }
  for (const section of plan.rail) if (!order.includes(section)) order.push(section);
  return order;
}
