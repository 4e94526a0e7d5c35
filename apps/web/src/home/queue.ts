// The work queue's and "Coming up"'s rows from the reads the engine serves: each
// kind from its own read, left out while that read is not there.
import { formatDayText } from "@/kit/day-format";
import { formatMonth } from "@/kit/format";
import { core } from "@/wasm/core";
import { COMING_UP_DAYS, groupByDay, plural, type ComingItem, type QueueItem } from "./home-model";
import { peopleComingUp, peopleQueue, type PeopleReads } from "./people-rows";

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
  entryId: string | null;
  reversalEntryId: string | null;
  totals?: { net?: unknown } | null;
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
  payrollNext?: { period: string; payDate: string; status: string };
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
  if (next && next.status === "none" && next.payDate <= core.addDays(reads.today, START_DAYS)) {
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
  items.push(...peopleQueue(reads));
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
  // Payday: the next run not yet paid, with the last recorded run's net pay where the reply shows it.
  const runs = reads.payrollRuns ?? [];
  const next = runs.filter((run) => (run.status === "draft" || run.status === "approved") && !run.reversalEntryId && inWindow(run.payDate)).sort((a, b) => (a.payDate < b.payDate ? -1 : 1))[0];
  if (next) {
    const last = runs.filter((run) => run.id !== next.id && run.entryId && !run.reversalEntryId && run.payDate <= next.payDate).sort((a, b) => (a.payDate < b.payDate ? 1 : -1))[0];
    const net = last?.totals?.net;
    items.push({ kind: "payday", date: next.payDate, text: `Payday · ${monthName(next.period)}`, ...(typeof net === "number" ? { amount: net, approx: true } : {}), to: "/payroll" });
  }
  for (const order of reads.orders ?? []) {
    if (!ORDER_DELIVERING.has(order.status) || !inWindow(order.input.expectedDate)) continue;
    items.push({ kind: "delivery", date: order.input.expectedDate, text: `Delivery · ${order.number}`, to: `/bills/orders/${order.id}` });
  }
  items.push(...peopleComingUp(reads));
  return items;
}
