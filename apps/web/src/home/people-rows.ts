// The people rows of the work queue and of "Coming up": leave waiting for a decision,
// leavers whose login still reaches the team, and the dated HR reminders (contracts,
// probations, documents, certificates) named after the person they are about.
import { formatDayText } from "@/kit/day-format";
import { stableId } from "@/kit/stable-id";
import { core } from "@/wasm/core";
import { COMING_UP_DAYS, plural, type ComingItem, type QueueItem } from "./home-model";

export interface PeopleReminder {
  code: string;
  employeeId: string | null;
  dueOn: string;
  text: string;
}

export interface DirectoryPerson {
  id: string;
  name: string;
  dims?: { branch?: string } | null;
}

export interface HrTaskRow {
  id: string;
  employeeId: string;
  source: string;
  /** The exit an exit task belongs to. */
  sourceId?: string | null;
  status: string;
}

/** What the people rows read; a read left out is not there. */
export interface PeopleReads {
  today: string;
  /** From the home people reply. */
  people?: { reminders: readonly PeopleReminder[]; approvalsWaiting: number };
  directory?: readonly DirectoryPerson[];
  /** Leave requests waiting for a decision (the home people reply's count holds overtime and requests too). */
  leaveWaiting?: number;
  /** Open HR tasks, read only for those who manage the team. */
  hrTasks?: readonly HrTaskRow[];
  /** The branch "Coming up" is narrowed to. */
  branch?: string | null;
}

const LABELS: Readonly<Record<string, string>> = {
  contract_ending: "Contract ends",
  probation_ending: "Probation ends",
  document_expiring: "Document expires",
  work_permit_expiring: "Document expires",
  training_expiring: "Certificate expires",
};

const PEOPLE_DATED_SHOWN = 3;
const SOON_DAYS = 7;
// The exit tasks that take a leaver's login off the team: open, the login still reaches it.
const ACCESS_TASKS = ["login_read_only", "end_login"];

/** An open exit task that takes a leaver's team access away; its id is derived from the exit and the task's key. */
function takesAccessAway(task: HrTaskRow): boolean {
  const exitId = task.sourceId;
  return task.source === "exit" && task.status === "open" && !!exitId && ACCESS_TASKS.some((key) => task.id === stableId(`exit-task|${exitId}|${key}`));
}
const EMPLOYEES = { tab: "employees" };

export interface DatedAlert {
  employeeId: string;
  name: string;
  label: string;
  /** The day the contract, probation or document ends. */
  date: string;
}

// A reminder falls due ahead of the day it warns of; that day is the last date its text
// names (a document's title may name another).
function eventDate(reminder: PeopleReminder): string {
  return reminder.text.match(/\d{4}-\d{2}-\d{2}/g)?.at(-1) ?? reminder.dueOn;
}

/** The dated people alerts by date: reminders of a listed code about someone in the directory. */
export function datedAlerts(reads: PeopleReads): DatedAlert[] {
  if (!reads.people || !reads.directory) return [];
  const byId = new Map(reads.directory.map((person) => [person.id, person]));
  const alerts: DatedAlert[] = [];
  for (const reminder of reads.people.reminders) {
    const label = LABELS[reminder.code];
    const person = reminder.employeeId ? byId.get(reminder.employeeId) : undefined;
    if (label && person) alerts.push({ employeeId: person.id, name: person.name, label, date: eventDate(reminder) });
  }
  return alerts.sort((a, b) => a.date.localeCompare(b.date));
}

export function peopleQueue(reads: PeopleReads): QueueItem[] {
  const items: QueueItem[] = [];
  const waiting = reads.leaveWaiting ?? 0;
  if (waiting > 0) {
    items.push({ kind: "leaveRequests", group: "People", urgency: 1, text: `${waiting} leave ${plural(waiting, "request", "requests")} waiting`, to: "/payroll", search: EMPLOYEES });
  }
  const leavers = new Set((reads.hrTasks ?? []).filter(takesAccessAway).map((task) => task.employeeId)).size;
  if (leavers > 0) {
    items.push({ kind: "leavers", group: "People", urgency: 1, text: `${leavers} ${plural(leavers, "leaver still has", "leavers still have")} team access`, to: "/people/exits" });
  }
  const soon = core.addDays(reads.today, SOON_DAYS);
  for (const alert of datedAlerts(reads).slice(0, PEOPLE_DATED_SHOWN)) {
    const urgency = alert.date < reads.today ? 0 : alert.date <= soon ? 2 : 3;
    items.push({ kind: "peopleDated", group: "People", urgency, text: `${alert.name}: ${alert.label} ${formatDayText(alert.date, "en-KE", false)}`, to: "/payroll", search: EMPLOYEES });
  }
  return items;
}

export function peopleComingUp(reads: PeopleReads): ComingItem[] {
  const end = core.addDays(reads.today, COMING_UP_DAYS);
  const inBranch = new Set((reads.directory ?? []).filter((person) => !reads.branch || person.dims?.branch === reads.branch).map((person) => person.id));
  return datedAlerts(reads)
    .filter((alert) => alert.date >= reads.today && alert.date <= end && inBranch.has(alert.employeeId))
    .map((alert) => ({ kind: "people", date: alert.date, text: `${alert.label} · ${alert.name}`, to: "/payroll", search: EMPLOYEES }));
}
