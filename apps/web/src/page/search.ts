// Search validators of the routes: each builds the route's search object from the
// raw search, dropping unknown keys and values outside the allowed set, and
// leaving a default value out rather than writing it.
import { isFlag, preservedSearch } from "./paths";

type Raw = Record<string, unknown>;

const ISO_DATE = /^\d{4}-\d{2}-\d{2}$/;

type Optional<T> = { [K in keyof T]?: Exclude<T[K], undefined> };

// Drops the keys left undefined, so a default never reaches the address.
function compact<T extends Record<string, unknown>>(search: T): Optional<T> {
  return Object.fromEntries(Object.entries(search).filter(([, v]) => v !== undefined)) as Optional<T>;
}

function oneOf<const T extends string>(value: unknown, allowed: readonly T[]): T | undefined {
  return typeof value === "string" && (allowed as readonly string[]).includes(value)
    ? (value as T)
    : undefined;
}

// Non-empty text; the router reads "42" as a number, which is still an id.
function id(value: unknown): string | undefined {
  if (typeof value === "number" && Number.isFinite(value)) return String(value);
  return typeof value === "string" && value !== "" ? value : undefined;
}

// Non-empty text kept to its first characters.
function cut(value: unknown, maxChars: number): string | undefined {
  return id(value)?.slice(0, maxChars);
}

function flag(value: unknown): true | undefined {
  return isFlag(value) ? true : undefined;
}

function date(value: unknown): string | undefined {
  return typeof value === "string" && ISO_DATE.test(value) ? value : undefined;
}

// A date of the calendar: "2024-02-30" has the form but is no day.
function calendarDate(value: unknown): string | undefined {
  const day = date(value);
  return day && new Date(`${day}T00:00:00Z`).toISOString().startsWith(day) ? day : undefined;
}

function matching(value: unknown, pattern: RegExp): string | undefined {
  return typeof value === "string" && pattern.test(value) ? value : undefined;
}

// A from–to pair is kept only in order; a lone end stands on its own.
function dateRange(raw: Raw): { from?: string; to?: string } {
  const from = date(raw.from);
  const to = date(raw.to);
  if (from && to && from > to) return {};
  return compact({ from, to });
}

// A preset, with both dates for "custom" only when both are days and in order.
function bothDates(raw: Raw) {
  const preset = id(raw.preset);
  const from = preset === "custom" ? calendarDate(raw.from) : undefined;
  const to = preset === "custom" ? calendarDate(raw.to) : undefined;
  return compact({ preset, ...(from && to && from <= to ? { from, to } : {}) });
}

export const noSearch = (_raw: Raw): Record<string, never> => ({});

export const search = {
  setup: (raw: Raw): Partial<Record<string, string | number>> => preservedSearch(raw),
  assets: (raw: Raw) => compact({ view: oneOf(raw.view, ["depreciation", "reports", "classes"]) }),
  assistant: (raw: Raw) => compact({ thread: matching(raw.thread, /^[\w-]{1,64}$/) }),
  contacts: (raw: Raw) => {
    const tab = oneOf(raw.tab, ["owed", "owe", "customers", "suppliers"]);
    const importing = tab === "customers" || tab === "suppliers" ? flag(raw.import) : undefined;
    return compact({ tab, import: importing });
  },
  group: (raw: Raw) =>
    compact({
      tab: oneOf(raw.tab, ["reports", "setup"]),
      view: oneOf(raw.view, ["profit", "worth", "cash", "trial", "eliminations"]),
      ...bothDates(raw),
    }),
  reports: (raw: Raw) => {
    const preset = oneOf(raw.preset, ["this-month", "last-month", "this-quarter", "this-year", "last-year", "custom"]);
    const from = preset === "custom" ? calendarDate(raw.from) : undefined;
    const to = preset === "custom" ? calendarDate(raw.to) : undefined;
    const dates = from && to && from <= to ? { from, to } : {};
    return compact({
      view: oneOf(raw.view, [
        "profit",
        "worth",
        "months",
        "receivables",
        "payables",
        "breakdown",
        "features",
      ]),
      preset,
      ...dates,
    });
  },
  tax: (raw: Raw) =>
    compact({
      view: oneOf(raw.view, ["shield", "exports"]),
      open: matching(raw.open, /^[A-Za-z0-9.-]{1,40}$/),
    }),
  money: (raw: Raw) => {
    const searched = typeof raw.search === "string" ? raw.search.trim().slice(0, 100) : "";
    return compact({
      search: searched || undefined,
      dir: oneOf(raw.dir, ["in", "out"]),
      account: cut(raw.account, 64),
      period: oneOf(raw.period, ["this-month", "last-month", "last-3-months", "this-year"]),
    });
  },
  reconcile: (raw: Raw) => compact({ account: id(raw.account), asAt: date(raw.asAt) }),
  review: (raw: Raw) => compact({ show: oneOf(raw.show, ["posted", "ignored"]), account: cut(raw.account, 64), rules: flag(raw.rules) }),
  bills: (raw: Raw) =>
    compact({ tab: id(raw.tab), supplier: id(raw.supplier), due: oneOf(raw.due, ["week"]) }),
  billNew: (raw: Raw) =>
    compact({
      contactId: id(raw.contactId),
      draft: id(raw.draft),
      replace: id(raw.replace),
      from: oneOf(raw.from, ["capture"]),
    }),
  billPay: (raw: Raw) => compact({ contactId: id(raw.contactId), bill: id(raw.bill) }),
  withholding: (raw: Raw) => compact({ tab: oneOf(raw.tab, ["filed", "customers", "months", "settings"]) }),
  orderNew: (raw: Raw) => compact({ draft: id(raw.draft), contactId: id(raw.contactId) }),
  runs: (raw: Raw) => compact({ tab: raw.tab === "active" ? undefined : id(raw.tab) }),
  runNew: (raw: Raw) => compact({ draft: id(raw.draft), dueBy: date(raw.dueBy) }),
  statement: (raw: Raw) => dateRange(raw),
  budgets: (raw: Raw) => compact({ view: oneOf(raw.view, ["report"]) }),
  invoices: (raw: Raw) => compact({ tab: id(raw.tab) }),
  sent: (raw: Raw) => compact({ sent: oneOf(raw.sent, ["new"]) }),
  invoiceNew: (raw: Raw) =>
    compact({ contactId: id(raw.contactId), copyOf: id(raw.copyOf), draft: id(raw.draft) }),
  quoteNew: (raw: Raw) => compact({ edit: id(raw.edit), contactId: id(raw.contactId) }),
  repeatingNew: (raw: Raw) => compact({ from: id(raw.from), contactId: id(raw.contactId) }),
  payroll: (raw: Raw) => compact({ tab: oneOf(raw.tab, ["employees", "settings"]) }),
  people: (raw: Raw) => compact({ status: oneOf(raw.status, ["exited", "all"]), q: cut(raw.q, 100), hire: flag(raw.hire) }),
  person: (raw: Raw) => compact({ asOf: date(raw.asOf) }),
  me: (raw: Raw) => compact({ tab: oneOf(raw.tab, ["pay", "documents", "profile", "team"]) }),
  leave: (raw: Raw) =>
    compact({ tab: oneOf(raw.tab, ["calendar", "balances", "types", "holidays"]), status: oneOf(raw.status, ["approved", "all"]), employee: id(raw.employee) }),
  attendance: (raw: Raw) => compact({ tab: oneOf(raw.tab, ["casuals", "overtime"]), day: date(raw.day), branch: id(raw.branch) }),
  discipline: (raw: Raw) => compact({ status: oneOf(raw.status, ["open", "hearing", "decided", "appealed", "closed"]), case: id(raw.case) }),
  exits: (raw: Raw) =>
    compact({
      status: oneOf(raw.status, ["draft", "submitted", "approved", "settled", "cancelled"]),
      exit: id(raw.exit),
      tab: oneOf(raw.tab, ["clearance", "dues", "certificate"]),
      leaver: id(raw.leaver),
    }),
  performance: (raw: Raw) => compact({ cycle: id(raw.cycle), review: id(raw.review) }),
  training: (raw: Raw) => compact({ tab: oneOf(raw.tab, ["sessions", "certificates", "costs"]) }),
  recruitment: (raw: Raw) => compact({ tab: oneOf(raw.tab, ["settings"]), opening: id(raw.opening), candidate: id(raw.candidate) }),
  safety: (raw: Raw) => compact({ tab: oneOf(raw.tab, ["incidents", "actions", "committee", "inspections"]) }),
  shifts: (raw: Raw) => compact({ tab: oneOf(raw.tab, ["templates", "swaps", "overtime"]), week: date(raw.week), branch: id(raw.branch) }),
  requestNew: (raw: Raw) =>
    compact({ kind: oneOf(raw.kind, ["purchase", "stock", "expense"]), id: id(raw.id) }),
  stock: (raw: Raw) => compact({ move: oneOf(raw.move, ["in", "count"]), import: flag(raw.import) }),
  transfers: (raw: Raw) => compact({ id: id(raw.id) }),
  till: (raw: Raw) => compact({ full: flag(raw.full) }),
  approvals: (raw: Raw) => compact({ add: flag(raw.add) }),
  extensions: (raw: Raw) => compact({ tab: oneOf(raw.tab, ["ready", "runs", "removed"]) }),
  backups: (raw: Raw) => compact({ protect: flag(raw.protect) }),
  businesses: (raw: Raw) => compact({ add: flag(raw.add), move: flag(raw.move) }),
  team: (raw: Raw) => compact({ invite: flag(raw.invite) }),
  rewards: (raw: Raw) => compact({ join: flag(raw.join) }),
  verify: (raw: Raw) => compact({ next: id(raw.next) }),
  practice: (raw: Raw) =>
    compact({ tab: oneOf(raw.tab, ["leads", "course"]), client: matching(raw.client, /^pack:[a-z0-9]{1,64}$/) }),
};
