// The work queue's and "Coming up"'s rows from the reads the engine serves: each
// kind from its own read, left out while that read is not there.
import { formatDayText } from "@/kit/day-format";
import { formatMonth } from "@/kit/format";
import { core } from "@/wasm/core";
import { COMING_UP_DAYS, groupByDay, plural, type ComingItem, type QueueItem } from "./home-model";
import { peopleComingUp, peopleQueue, type PeopleReads } from "./people-rows";
import type { StockAlerts } from "./stock-card";
import type { InboxRow } from "@/approval-common/approval-records";

export const QUEUE_DAYS = 7;
/** A month's payroll is asked for once its pay date is this near. */
const START_DAYS = 10;

/** The bills due on one date, as `billsDue` answers them by due date. */
export interface BillsDueOn {
  dueDate: string;
  count: number;
  outstandingAsAt: number;
}

export interface Quote {
  status: string;
}

export interface Recurring {
  id: string;
  name: string;
  total: number;
  nextDate: string | null;
  paused: boolean;
  state: string;
}

export interface PaymentRun {
  id: string;
  status: string;
  input: { paymentDate: string };
}

export interface PurchaseOrder {
  id: string;
  number: string;
  status: string;
  input: { expectedDate: string | null };
}

/** A payroll-due row: what a recorded run (or, without a run, a month's remittances) still owes a payee. */
export interface PayrollDueRow {
  runId: string | null;
  period: string;
  dueDate: string;
  payee: { kind: string };
  outstanding: number;
}

export interface PayrollRunRow {
  id: string;
  period: string;
  payDate: string;
  status: string;
  /** A one-off run (a leaver's final pay, a bonus) is no guide to a month's pay. */
  kind?: string;
  entryId: string | null;
  reversalEntryId: string | null;
  totals?: { net?: unknown } | null;
}

/** Where this month's payroll stands, as `payrollNext` answers. */
export interface PayrollNext {
  period: string;
  payDate: string;
  status: string;
  awaitingApproval?: boolean;
  runId?: string | null;
  /** The net pay of the last month paid, when there is one. */
  lastNet?: number | null;
  /** Employees in service today. */
  headcount?: number;
}

/** A staff request, as far as the queue reads it. */
export interface RequestRow {
  id: string;
  requesterId: string;
  status: string;
  input: { kind: string };
  fulfilment: { paid: boolean; inPayroll?: boolean } | null;
}

/** A budget's line beside what was spent, as `budgetVsActual` answers. */
export interface BudgetLineRow {
  accountId: string;
  name: string;
  accountType: string;
  budget: number;
  actual: number;
}

/** A clashed change still to look at, and what dismissing it takes. */
export interface ClashRow {
  id: string;
  text: string;
}

/** What the queue and "Coming up" read; a read left out is not there (its gate is shut, or it has not answered). */
export interface ServedReads extends PeopleReads {
  pendingLines?: number;
  billsDue?: readonly BillsDueOn[];
  quotes?: readonly Quote[];
  /** Fiscal documents KRA has not signed yet. */
  unsigned?: readonly { kind: string }[];
  certificatesToFile?: number;
  shield?: { count: number; amount: number };
  paymentRuns?: readonly PaymentRun[];
  orders?: readonly PurchaseOrder[];
  recurring?: readonly Recurring[];
  payrollDue?: readonly PayrollDueRow[];
  /** The months' statutory deductions still to remit, as `statutoryToRemit` answers. */
  toRemit?: readonly { period: string; amount: number }[];
  /** Salary advances with a balance: read for the HR lens only. */
  advances?: readonly { balance: number }[];
  payrollRuns?: readonly PayrollRunRow[];
  /** Where this month's payroll stands, read only where the user may start a run. */
  payrollNext?: PayrollNext;
  /** The user may start this month's run (`createPayrollRun`); without it the next run is read for approving only. */
  mayStartPayroll?: boolean;
  /** The user may approve a pay run. */
  mayApprovePayroll?: boolean;
  /** Clashed changes of device sharing, for the owner. */
  clashes?: readonly ClashRow[];
  approvals?: readonly Pick<InboxRow, "docKind" | "docId" | "title" | "counterparty" | "amount" | "waitingSince">[];
  /** The staff requests the user may see, with what the user may do about them. */
  requests?: readonly RequestRow[];
  requestSteps?: { userId: string | null; claims: boolean; toOrder: boolean; fulfils: ReadonlySet<string> };
  /** Stock transfers, as far as their status. */
  transfers?: readonly { status: string }[];
  stock?: StockAlerts;
  /** The lines of the approved budget that covers today, from its first day to today. */
  budgetLines?: readonly BudgetLineRow[];
  /** Tax returns due within 14 days, and those missed in the last 7. */
  taxDeadlines?: readonly TaxDeadlineRow[];
}

export interface TaxDeadlineRow {
  name: string;
  due: string;
  days: number;
}

/** How many days back a missed return is still listed. */
const MISSED_DAYS = 7;
/** An inbox this long is shown as "50+", without a sum. */
export const APPROVALS_CAP = 50;
const APPROVAL_ROWS_SHOWN = 3;
const APPROVAL_LATE_DAYS = 2;
const PAYROLL_SOON_DAYS = 3;

/** The expense lines over budget, largest overspend first, each with its percentage over. */
export function overBudget(lines: readonly BudgetLineRow[]): { line: BudgetLineRow; over: number; percent: number }[] {
  return lines
    .filter((line) => line.accountType === "expense" && line.budget > 0 && line.actual > line.budget)
    .map((line) => ({ line, over: line.actual - line.budget, percent: Math.round(((line.actual - line.budget) / line.budget) * 100) }))
    .sort((a, b) => b.over - a.over);
}

function waited(since: string, today: string): string {
  const days = Math.max(0, core.daysBetween(since.slice(0, 10), today));
  return days === 0 ? "today" : `${days} ${plural(days, "day", "days")}`;
}

// Where a document waiting for approval is read; the rest are decided on the approvals page.
const DOC_ROUTES: Readonly<Record<string, (id: string) => string>> = {
  invoice: (id) => `/invoices/${id}`,
  bill: (id) => `/bills/${id}`,
  purchase_order: (id) => `/bills/orders/${id}`,
  payroll_run: (id) => `/payroll/${id}`,
  request: (id) => `/requests/${id}`,
  budget: (id) => `/budgets/${id}`,
};

/** The rows of the reads that need a person's next step: approvals, payroll, requests, stock and budget. */
function actionQueue(reads: ServedReads): QueueItem[] {
  const items: QueueItem[] = [];
  const push = (item: QueueItem | null | false | undefined) => item && items.push(item);
  const { today } = reads;

  const clashes = reads.clashes ?? [];
  push(
    clashes.length > 0 && {
      kind: "syncClash",
      group: "Books",
      urgency: 1,
      text: `${clashes.length} offline ${plural(clashes.length, "change", "changes")} clashed`,
      to: "/settings/sync",
      rows: clashes.map((clash) => ({ title: clash.text, dismiss: clash.id })),
    },
  );

  const inbox = reads.approvals ?? [];
  if (inbox.length > 0) {
    const capped = inbox.length >= APPROVALS_CAP;
    const oldest = inbox.reduce((a, b) => (b.waitingSince < a.waitingSince ? b : a));
    push({
      kind: "approvals",
      group: "Approve",
      urgency: core.daysBetween(oldest.waitingSince.slice(0, 10), today) >= APPROVAL_LATE_DAYS ? 0 : 1,
      text: `${capped ? `${APPROVALS_CAP}+` : inbox.length} waiting for your approval`,
      ...(capped ? {} : { amount: inbox.reduce((sum, row) => sum + (row.amount ?? 0), 0) }),
      to: "/approvals",
      rows: inbox.slice(0, APPROVAL_ROWS_SHOWN).map((row) => ({
        title: row.counterparty ? `${row.title} · ${row.counterparty}` : row.title,
        ...(row.amount !== null ? { amount: row.amount } : {}),
        detail: waited(row.waitingSince, today),
        to: DOC_ROUTES[row.docKind]?.(row.docId) ?? "/approvals",
      })),
    });
  }

  const next = reads.payrollNext;
  if (next && reads.mayApprovePayroll && next.runId && (next.status === "draft" || next.awaitingApproval)) {
    push({
      kind: "payrollApprove",
      group: "Payroll",
      urgency: next.payDate <= core.addDays(today, PAYROLL_SOON_DAYS) ? 1 : 2,
      text: `${monthName(next.period)} payroll is ready to approve`,
      to: `/payroll/${next.runId}`,
    });
  }

  const steps = reads.requestSteps;
  const requests = reads.requests ?? [];
  if (steps) {
    const claims = steps.claims ? requests.filter((request) => request.input.kind === "expense" && request.status === "fulfilled" && request.fulfilment && !request.fulfilment.paid && !request.fulfilment.inPayroll).length : 0;
    push(claims > 0 && { kind: "claims", group: "Payroll", urgency: 2, text: `${claims} expense ${plural(claims, "claim", "claims")} to pay or add to payroll`, to: "/requests" });
    const toOrder = steps.toOrder ? requests.filter((request) => request.input.kind === "purchase" && request.status === "approved").length : 0;
    push(toOrder > 0 && { kind: "toOrder", group: "Stock", urgency: 1, text: `${toOrder} approved purchase ${plural(toOrder, "request", "requests")} to order`, to: "/requests" });
    // Approved stock and expense requests wait for whoever issues or pays them; the user's own
    // drafts and refused requests wait for the user.
    const nextStep = requests.filter(
      (request) =>
        (request.status === "approved" && request.input.kind !== "purchase" && steps.fulfils.has(request.input.kind)) ||
        ((request.status === "draft" || request.status === "rejected") && steps.userId !== null && request.requesterId === steps.userId),
    ).length;
    push(nextStep > 0 && { kind: "requests", group: "Stock", urgency: 1, text: `${nextStep} ${plural(nextStep, "request needs", "requests need")} a next step`, to: "/requests" });
  }

  const arriving = (reads.transfers ?? []).filter((transfer) => transfer.status === "sent").length;
  push(arriving > 0 && { kind: "transferIn", group: "Stock", urgency: 2, text: `${arriving} stock ${plural(arriving, "transfer", "transfers")} to receive`, to: "/stock" });
  const stock = reads.stock;
  if (stock) {
    push(stock.oversold > 0 && { kind: "oversold", group: "Stock", urgency: 1, text: `${stock.oversold} ${plural(stock.oversold, "item", "items")} oversold`, to: "/stock" });
    const short = stock.low + stock.out;
    push(short > 0 && { kind: "lowStock", group: "Stock", urgency: 2, text: `${short} ${plural(short, "item", "items")} running low or out`, to: "/stock" });
  }

  const worst = overBudget(reads.budgetLines ?? [])[0];
  push(worst && { kind: "overBudget", group: "Books", urgency: 3, text: `${worst.line.name} is ${worst.percent}% over budget`, to: "/budgets" });

  const deadlines = (reads.taxDeadlines ?? []).filter((row) => row.days >= -MISSED_DAYS && row.days <= QUEUE_DAYS);
  const first = deadlines[0];
  if (first) {
    const more = deadlines.length > 1 ? ` (+${deadlines.length - 1} more)` : "";
    push({
      kind: "tax",
      group: "Tax",
      urgency: first.days < 0 ? 0 : first.days === 0 ? 1 : 2,
      text: first.days < 0 ? `${first.name} overdue since ${dayMonth(first.due)}${more}` : `${first.name} due ${dayMonth(first.due)}${more}`,
      to: "/tax",
    });
  }
  return items;
}

const dayMonth = (date: string) => formatDayText(date, "en-KE", false);
const monthName = (period: string) => formatMonth(period.slice(0, 7)).split(" ")[0] ?? period;

/** The payment runs waiting to be confirmed paid: the home asks for these only. */
export const RUN_TO_CONFIRM = ["approved", "file_produced"];
const ORDER_TO_RECEIVE = new Set(["sent", "partially_received"]);
const ORDER_DELIVERING = new Set(["sent", "partially_received", "approved"]);

/** The queue's rows of the served reads, unsorted. */
export function servedQueue(reads: ServedReads): QueueItem[] {
  const items: QueueItem[] = [];
  const push = (item: QueueItem | null | false | undefined) => item && items.push(item);
  const lines = reads.pendingLines ?? 0;
  push(lines > 0 && { kind: "review", group: "Books", urgency: 2, text: `${lines.toLocaleString("en")} imported ${plural(lines, "transaction needs", "transactions need")} a category`, to: "/money/review" });

  // Bills past their due day are late, and said so; "due this week" is only what still has its day to come.
  const weekEnd = core.addDays(reads.today, QUEUE_DAYS);
  const week = (reads.billsDue ?? []).filter((day) => day.dueDate <= weekEnd);
  const billsRow = (days: typeof week, late: boolean) => {
    const count = days.reduce((sum, day) => sum + day.count, 0);
    const amount = days.reduce((sum, day) => sum + day.outstandingAsAt, 0);
    const text = late ? `${count} ${plural(count, "bill is", "bills are")} overdue` : `${count} ${plural(count, "bill", "bills")} due this week`;
    return count > 0 && ({ kind: late ? "billsLate" : "billsDue", group: "Pay", urgency: late ? 0 : 2, text, amount, to: "/bills", search: { due: "week" } } as const);
  };
  push(billsRow(week.filter((day) => day.dueDate < reads.today), true));
  push(billsRow(week.filter((day) => day.dueDate >= reads.today), false));

  const sent = (reads.quotes ?? []).filter((quote) => quote.status === "sent").length;
  push(sent > 0 && { kind: "quotes", group: "Collect", urgency: 3, text: `${sent} ${plural(sent, "quote", "quotes")} waiting for a reply`, to: "/invoices", search: { tab: "quotes" } });

  const unsigned = (reads.unsigned ?? []).filter((doc) => doc.kind === "invoice").length;
  push(unsigned > 0 && { kind: "etims", group: "Tax", urgency: 1, text: `${unsigned} ${plural(unsigned, "invoice", "invoices")} KRA hasn't signed`, to: "/settings/etims" });

  const certificates = reads.certificatesToFile ?? 0;
  push(certificates > 0 && { kind: "wht", group: "Tax", urgency: 2, text: `${certificates} withholding ${plural(certificates, "certificate", "certificates")} to file`, to: "/tax" });

  const shield = reads.shield;
  push(
    shield &&
      shield.count > 0 && { kind: "shield", group: "Tax", urgency: 3, text: `${shield.count} ${plural(shield.count, "expense has", "expenses have")} no eTIMS receipt`, amount: shield.amount, to: "/tax", search: { view: "shield" } },
  );

  const runs = (reads.paymentRuns ?? []).filter((run) => RUN_TO_CONFIRM.includes(run.status));
  if (runs.length === 1) {
    const [run] = runs as [PaymentRun];
    push({ kind: "paymentRun", group: "Pay", urgency: 1, text: `Payment run of ${dayMonth(run.input.paymentDate)}: confirm it was paid`, to: `/bills/runs/${run.id}` });
  } else if (runs.length > 1) {
    push({ kind: "paymentRun", group: "Pay", urgency: 1, text: `${runs.length} payment runs: confirm they were paid`, to: "/bills/runs" });
  }

  const receiving = (reads.orders ?? []).filter((order) => ORDER_TO_RECEIVE.has(order.status)).length;
  push(receiving > 0 && { kind: "poReceive", group: "Stock", urgency: 2, text: `${receiving} ${plural(receiving, "order", "orders")} waiting to be received`, to: "/bills", search: { tab: "orders" } });

  const next = reads.payrollNext;
  if (next && reads.mayStartPayroll !== false && next.status === "none" && next.payDate <= core.addDays(reads.today, START_DAYS)) {
    const urgency = next.payDate < reads.today ? 0 : next.payDate <= core.addDays(reads.today, 3) ? 1 : 2;
    push({ kind: "payrollStart", group: "Payroll", urgency, text: `${monthName(next.period)} payroll not started`, to: "/payroll" });
  }

  // Net pay: the employees' rows of recorded runs (the "everyone" rows repeat their sum).
  const owedNet = (reads.payrollDue ?? []).filter((row) => row.runId && row.payee.kind === "employee" && row.outstanding > 0);
  const netRuns = new Set(owedNet.map((row) => row.runId)).size;
  push(
    netRuns > 0 && {
      kind: "payrollNet",
      group: "Payroll",
      urgency: 1,
      text: `Net pay still owed on ${netRuns} payroll ${plural(netRuns, "run", "runs")}`,
      amount: owedNet.reduce((sum, row) => sum + row.outstanding, 0),
      to: "/payroll",
    },
  );

  const remit = (reads.toRemit ?? []).filter((row) => row.amount > 0);
  if (remit.length > 0) {
    const first = remit.reduce((a, b) => (b.period < a.period ? b : a));
    const unpaid = (reads.payrollDue ?? []).filter((row) => !row.runId && row.outstanding > 0 && row.payee.kind !== "employee").map((row) => row.dueDate).sort();
    const due = unpaid[0];
    push({
      kind: "remit",
      group: "Tax",
      urgency: due && due < reads.today ? 0 : due === reads.today ? 1 : 2,
      text: remit.length === 1 ? `PAYE and deductions for ${monthName(first.period)} to remit` : `PAYE and deductions for ${remit.length} months to remit, from ${monthName(first.period)}`,
      amount: remit.reduce((sum, row) => sum + row.amount, 0),
      to: "/payroll",
    });
  }

  const recovering = (reads.advances ?? []).filter((advance) => advance.balance > 0).length;
  push(recovering > 0 && { kind: "advances", group: "Payroll", urgency: 3, text: `${recovering} salary ${plural(recovering, "advance", "advances")} to recover`, to: "/payroll", search: { tab: "employees" } });
  items.push(...actionQueue(reads), ...peopleQueue(reads));
  return items;
}

/** "Coming up"'s rows of the served reads from today to 14 days on, unsorted. */
export function servedComingUp(reads: ServedReads): ComingItem[] {
  const { today } = reads;
  const end = core.addDays(today, COMING_UP_DAYS);
  const inWindow = (date: string | null | undefined): date is string => !!date && date >= today && date <= end;
  const items: ComingItem[] = [];
  const bills = (reads.billsDue ?? []).map((day) => ({ date: day.dueDate, amount: day.outstandingAsAt, count: day.count }));
  items.push(...groupByDay("bills", bills, today, end));
  for (const schedule of reads.recurring ?? []) {
    if (schedule.state !== "active" || schedule.paused || !inWindow(schedule.nextDate)) continue;
    items.push({ kind: "recurring", date: schedule.nextDate, text: `Recurring invoice · ${schedule.name}`, amount: schedule.total, to: `/invoices/repeating/${schedule.id}` });
  }
  // Payday: the next month's run not yet paid. A recorded run knows its own net pay; a draft
  // is guided by the last month paid (one-off runs, such as a leaver's final pay, guide nothing).
  const runs = (reads.payrollRuns ?? []).filter((run) => run.kind !== "oneOff" && !run.reversalEntryId);
  const next = runs.filter((run) => (run.status === "draft" || run.status === "approved") && inWindow(run.payDate)).sort((a, b) => (a.payDate < b.payDate ? -1 : 1))[0];
  if (next) {
    const own = next.entryId ? next.totals?.net : undefined;
    const last = runs.filter((run) => run.id !== next.id && run.entryId && run.payDate <= next.payDate).sort((a, b) => (a.payDate < b.payDate ? 1 : -1))[0];
    const guide = last?.totals?.net ?? reads.payrollNext?.lastNet;
    const amount = typeof own === "number" && own > 0 ? { amount: own } : typeof guide === "number" && guide > 0 ? { amount: guide, approx: true } : {};
    items.push({ kind: "payday", date: next.payDate, text: `Payday · ${monthName(next.period)}`, ...amount, to: "/payroll" });
  }
  for (const deadline of reads.taxDeadlines ?? []) {
    if (inWindow(deadline.due)) items.push({ kind: "tax", date: deadline.due, text: deadline.name, to: "/tax" });
  }
  for (const order of reads.orders ?? []) {
    if (!ORDER_DELIVERING.has(order.status) || !inWindow(order.input.expectedDate)) continue;
    items.push({ kind: "delivery", date: order.input.expectedDate, text: `Delivery · ${order.number}`, to: `/bills/orders/${order.id}` });
  }
  items.push(...peopleComingUp(reads));
  return items;
}
