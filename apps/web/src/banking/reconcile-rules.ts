// The bank match as the engine answers it, and the screen's own small decisions over
// it: the default date, which sign-off step the buttons offer, how the chain check
// reads, and what "tick all" sends.
import { counted } from "@/kit/counted";

export type ReconStatus = "draft" | "prepared" | "reviewed" | "locked";

export interface ReconItem {
  id: string;
  side: "statement" | "book";
  date: string;
  description: string;
  amount: number;
  ageDays: number;
  cleared: boolean;
  linked: boolean;
}

export interface Reconciliation {
  id: string;
  moneyAccountId: string;
  asAt: string;
  statementBalance: number;
  bookBalance: number;
  clearedTotal: number;
  difference: number;
  status: ReconStatus;
  preparedBy: string | null;
  preparedAt: string | null;
  preparedDevice?: string | null;
  reviewedBy: string | null;
  reviewedAt: string | null;
  reviewedDevice?: string | null;
  preparedNote: string | null;
  reviewedNote: string | null;
  lockedBy: string | null;
  lockedAt: string | null;
  lockedDevice?: string | null;
  lockedNote: string | null;
  notes: string | null;
  broughtForward: number;
  broughtForwardItems: number;
  items: ReconItem[];
  warnings: string[];
  changedSinceSignOff: boolean;
  rollForward: { opening: number; openingDate: string | null; openingBeforeDate: boolean; movements: number; expected: number; difference: number } | null;
  ignored: { id: string; date: string; description: string; amount: number; reason: string | null }[];
}

export interface ReconSummary {
  id: string;
  moneyAccountId: string;
  asAt: string;
  status: ReconStatus;
  statementBalance: number;
  difference: number;
}

export interface ReconSettings {
  signOff: boolean;
  requireSeparateReviewer: boolean;
  transferMaxDifference: number;
  transferMaxFeeBps: number;
  transferWindowDays: number;
  entryMatchWindowDays: number;
  feeAccountId: string | null;
}

/** The numeric settings as their fields hold them: text, the fee share in percent. */
export interface SettingsText {
  transferMaxDifference: string;
  transferMaxFeeBps: string;
  transferWindowDays: string;
  entryMatchWindowDays: string;
}

export type SettingsErrors = Partial<Record<keyof SettingsText, string>>;

const WHOLE = /^\d+$/;
const PERCENT = /^(\d+)(?:[.,](\d{1,2}))?$/;

export function settingsText(settings: ReconSettings, formatMoney: (minor: number) => string): SettingsText {
  const bps = settings.transferMaxFeeBps;
  return {
    transferMaxDifference: formatMoney(settings.transferMaxDifference),
    transferMaxFeeBps: bps % 100 === 0 ? String(bps / 100) : (bps / 100).toFixed(2).replace(/0$/, ""),
    transferWindowDays: String(settings.transferWindowDays),
    entryMatchWindowDays: String(settings.entryMatchWindowDays),
  };
}

/**
 * The fields read back into the engine's units: the tolerance through the money
 * codec, the share from percent to basis points, the windows as whole days. Only
 * text that cannot be read is refused here; the limits are the engine's.
 */
export function readSettingsText(text: SettingsText, parseMoney: (text: string) => number | null): { values: Pick<ReconSettings, keyof SettingsText> } | { errors: SettingsErrors } {
  const errors: SettingsErrors = {};
  let tolerance = 0;
  try {
    const parsed = parseMoney(text.transferMaxDifference);
    if (parsed === null) errors.transferMaxDifference = "Enter an amount, 0 for none.";
    else tolerance = parsed;
  } catch (error) {
    errors.transferMaxDifference = (error as Error).message;
  }
  const percent = PERCENT.exec(text.transferMaxFeeBps.trim().replace(/%$/, "").trim());
  if (!percent) errors.transferMaxFeeBps = "Enter a percentage like 3 or 2.5.";
  const days = (key: "transferWindowDays" | "entryMatchWindowDays") => {
    const value = text[key].trim();
    if (!WHOLE.test(value)) errors[key] = "Enter a whole number of days.";
    return Number(value);
  };
  const transferWindowDays = days("transferWindowDays");
  const entryMatchWindowDays = days("entryMatchWindowDays");
  if (Object.keys(errors).length > 0 || !percent) return { errors };
  const transferMaxFeeBps = Number(percent[1]) * 100 + Number((percent[2] ?? "").padEnd(2, "0"));
  return { values: { transferMaxDifference: tolerance, transferMaxFeeBps, transferWindowDays, entryMatchWindowDays } };
}

export interface ChainReport {
  ok: boolean;
  brokenLinks: unknown[];
  missingHeads: unknown[];
  snapshotMismatches: string[];
  refusedEvents: number;
  acknowledged: number;
}

export interface StatementBalanceAt {
  balance: number | null;
  date: string | null;
  source: "closing" | "running" | null;
  covered: boolean;
}

/** The last day of the month before the one `today` falls in: the usual date to match. */
export function monthEndBefore(today: string): string {
  const [year, month] = today.split("-").map(Number) as [number, number];
  const end = new Date(Date.UTC(year, month - 1, 0));
  return end.toISOString().slice(0, 10);
}

/**
 * The date a bank match opens on: the last day of the account's latest statement when
 * that is later than the last month end (as in the books' first month), else the last
 * month end; today only when neither falls within the books. A day not yet over is
 * never the default while a statement ends before it: signed off, it would refuse the
 * rest of the day's takings into the account.
 */
export function startingDate(today: string, booksStart: string | null, statementEnd: string | null = null): string {
  const end = monthEndBefore(today);
  const monthEnd = booksStart && end < booksStart ? null : end;
  const stated = statementEnd && statementEnd <= today && (!booksStart || statementEnd >= booksStart) ? statementEnd : null;
  if (stated && (!monthEnd || stated > monthEnd)) return stated;
  return monthEnd ?? today;
}

/**
 * The last day the account's latest imported statement shows: its last line's date, as a
 * file's stated period may run on to the day it was downloaded; its period's end for a
 * statement of no lines.
 */
export function latestStatementEnd(
  statements: readonly { moneyAccountId: string; periodEnd?: string | null; lastLineDate?: string | null }[],
  accountId: string | undefined,
): string | null {
  let latest: string | null = null;
  for (const statement of statements) {
    const end = statement.lastLineDate ?? statement.periodEnd;
    if (statement.moneyAccountId === accountId && end && (!latest || end > latest)) latest = end;
  }
  return latest;
}

/**
 * The account a bank match opens on: the first with an imported statement, else the
 * first bank or M-PESA account (cash has no statement to match), else the first there is.
 */
export function startingAccount(places: readonly { id: string; role?: string | null }[], statements: readonly { moneyAccountId: string }[]): string | undefined {
  const stated = new Set(statements.map((statement) => statement.moneyAccountId));
  return (places.find((place) => stated.has(place.id)) ?? places.find((place) => place.role === "bank" || place.role === "mobileMoney") ?? places[0])?.id;
}

export const STATUS_LABELS: Record<ReconStatus, string> = {
  draft: "In progress",
  prepared: "Prepared",
  reviewed: "Reviewed",
  locked: "Signed off",
};

export interface SignStep {
  status: Exclude<ReconStatus, "draft">;
  label: string;
}

/**
 * The next step the screen offers. With sign-off on, a match goes prepare, review,
 * lock; without it a draft is signed off in one step. The engine still judges.
 */
export function nextStep(status: ReconStatus, settings: Pick<ReconSettings, "signOff" | "requireSeparateReviewer"> | undefined): SignStep | null {
  const threeSteps = !!settings && (settings.signOff || settings.requireSeparateReviewer);
  switch (status) {
    case "draft":
      return threeSteps ? { status: "prepared", label: "Prepare" } : { status: "locked", label: "Sign off" };
    case "prepared":
      return { status: "reviewed", label: "Review" };
    case "reviewed":
      return { status: "locked", label: "Sign off" };
    default:
      return null;
  }
}


/** The chain check in plain sentences; empty when nothing is amiss. */
export function chainFindings(report: ChainReport): string[] {
  const found: string[] = [];
  if (report.brokenLinks.length > 0) found.push(`${counted(report.brokenLinks.length, "break", "breaks")} in the record of matching work`);
  if (report.missingHeads.length > 0) found.push(`${counted(report.missingHeads.length, "missing latest step", "missing latest steps")} of a device`);
  if (report.snapshotMismatches.length > 0) found.push(`${counted(report.snapshotMismatches.length, "signed bank match differs", "signed bank matches differ")} from what was signed`);
  if (report.refusedEvents > 0) found.push(`${counted(report.refusedEvents, "step", "steps")} refused from another device`);
  return found;
}

/** The ticks that clear every item of one side not cleared yet (or, `cleared` false, undo them). */
export function ticksFor(items: readonly ReconItem[], side: ReconItem["side"] | null, cleared: boolean) {
  return items.filter((item) => (side === null || item.side === side) && item.cleared !== cleared).map((item) => ({ side: item.side, itemId: item.id, cleared }));
}

/** One allocation of `createMatchGroup`: a statement line, or a journal line named "entry:line". */
export type MatchAllocation = { statementLineId: string; amount: number } | { entryId: string; lineNo: number; amount: number };

export function allocationOf(item: Pick<ReconItem, "side" | "id">, amount: number): MatchAllocation {
  if (item.side === "statement") return { statementLineId: item.id, amount };
  const cut = item.id.lastIndexOf(":");
  return { entryId: item.id.slice(0, cut), lineNo: Number(item.id.slice(cut + 1)), amount };
}

/** What the chosen parts come to on each side, and the difference a match would book. */
export function groupTotals(parts: readonly { side: ReconItem["side"]; amount: number }[]) {
  let statement = 0;
  let books = 0;
  for (const part of parts) {
    if (part.side === "statement") statement += part.amount;
    else books += part.amount;
  }
  return { statement, books, difference: statement - books };
}

/** A row of `reconEvents`: its detail is the JSON text as the chain stores it. */
export interface ReconEvent {
  id: string;
  deviceId: string;
  seq: number;
  at: string;
  action: string;
  detail: string;
  prevHash: string;
  hash: string;
}

const EVENT_WORDS: Record<string, string> = {
  "statement.import": "Statement imported",
  "statement-balances": "Statement balances corrected",
  ignore: "Lines ignored",
  restore: "Lines restored",
  unmatch: "Line unmatched",
  rematch: "Line matched again",
  "rematch-skipped": "Line back in review after a change",
  match: "Matched",
  adjustment: "Matching difference booked",
  link: "Line linked to an entry",
  post: "Line posted",
  settings: "Matching settings saved",
  dismiss: "Suggestion hidden",
  undismiss: "Suggestion shown again",
  "transfer-fee": "Transfer recorded",
  "statement-balance": "Bank match balance saved",
  clear: "Item ticked",
  unclear: "Item unticked",
  "clear-batch": "Items ticked",
  "book-difference": "Difference booked",
  prepare: "Prepared",
  review: "Reviewed",
  lock: "Signed off",
  "close-with-difference": "Signed off with a difference",
  return: "Returned to the preparer",
  unlock: "Reopened",
  "evidence-acknowledged": "Findings explained",
  "close.taxes_reviewed": "Month's taxes reviewed",
  "rule.save": "Rule saved",
  "rule.delete": "Rule deleted",
  "rule.learn": "Rule learned",
  "rule.restore": "Built-in rules restored",
  "journal.post": "Journal recorded",
  "period.lock": "Month closed",
  "period.reopen": "Month reopened",
};

export function eventWords(action: string): string {
  const known = EVENT_WORDS[action];
  if (known) return known;
  const spaced = action.replace(/[._-]+/g, " ").trim();
  return spaced ? spaced[0]!.toUpperCase() + spaced.slice(1) : action;
}

/** The note or reason an event carries, as the user typed it; none for the rest. */
export function eventNote(event: Pick<ReconEvent, "detail">): string | null {
  try {
    const detail = JSON.parse(event.detail) as Record<string, unknown>;
    for (const key of ["note", "reason", "overrideReason", "notes"]) {
      const value = detail[key];
      if (typeof value === "string" && value.trim()) return value.trim();
    }
  } catch {
    // A detail that is not JSON is the chain check's finding, not this list's.
  }
  return null;
}

/**
 * The events that name one of `ids` (the account, its statements, lines and bank
 * matches) anywhere in their detail, newest first. Ids are matched as whole JSON
 * strings, so one id inside another never counts.
 */
export function eventsNaming(events: readonly ReconEvent[], ids: ReadonlySet<string>): ReconEvent[] {
  const quoted = [...ids].filter(Boolean).map((id) => JSON.stringify(id));
  return newestFirst(events.filter((event) => quoted.some((id) => event.detail.includes(id))));
}

export function newestFirst(events: readonly ReconEvent[]): ReconEvent[] {
  return [...events].sort((a, b) => (a.at === b.at ? b.seq - a.seq : a.at < b.at ? 1 : -1));
}

/** The chain check's findings one by one, each saying where it is. */
export function chainProblems(report: ChainReport, asAtOf: (reconciliationId: string) => string | undefined): string[] {
  const point = (p: unknown) => {
    const { deviceId, seq } = (p ?? {}) as { deviceId?: string; seq?: number };
    return `step ${seq ?? "?"} of device ${String(deviceId ?? "?").slice(0, 8)}`;
  };
  return [
    ...report.brokenLinks.map((p) => `Does not follow on from the step before: ${point(p)}`),
    ...report.missingHeads.map((p) => `A sign-off saw a step this book lacks: ${point(p)}`),
    ...report.snapshotMismatches.map((id) => {
      const asAt = asAtOf(id);
      return asAt ? `The signed bank match as at ${asAt} differs from what was signed` : `A signed bank match differs from what was signed`;
    }),
    ...(report.refusedEvents > 0 ? [`${report.refusedEvents} ${report.refusedEvents === 1 ? "step was" : "steps were"} refused from another device`] : []),
  ];
}

/** Where an item sits in its match: a statement line by its id, a journal line by its entry and line number. */
export function unmatchTarget(item: Pick<ReconItem, "side" | "id">): { kind: "statement"; lineId: string } | { kind: "book"; entryId: string; lineNo: number } | null {
  if (item.side === "statement") return { kind: "statement", lineId: item.id };
  const colon = item.id.lastIndexOf(":");
  const lineNo = Number(item.id.slice(colon + 1));
  if (colon <= 0 || !Number.isInteger(lineNo) || lineNo < 0) return null;
  return { kind: "book", entryId: item.id.slice(0, colon), lineNo };
}

export const CHANGED_NOTE_NEEDED = "Say what changed since it was signed.";

/** Why a sign-off cannot go yet: books changed since the last signing need a note. */
export function signNoteProblem(recon: Pick<Reconciliation, "changedSinceSignOff">, note: string): string | null {
  return recon.changedSinceSignOff && note.trim() === "" ? CHANGED_NOTE_NEEDED : null;
}
