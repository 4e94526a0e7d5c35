// What the practice console makes of each client and its month: the row's
// state, the VAT, PAYE and eTIMS standings, how much there is to do, the next
// tax due, each cell's words and tone, and the list's filters and orders.
// Pure functions of their inputs, so every rule is tested as a table.
import { formatDayText, formatMonth } from "@/kit";
import { compareNames, type Client } from "@/clients/client-list";
import type { PracticeSummary } from "@/pack/pack-file";

/** How reading a client's summary went, as far as the row needs it. */
export type SummaryRead =
  | { summary: PracticeSummary; at: number }
  | { error: { code?: string; message: string } }
  | null;

export type RowState = "ready" | "refused" | "failed" | "loading";

const REFUSED_CODES = new Set(["FORBIDDEN", "NO_PERMISSION", "UNAUTHORIZED"]);

export function rowState(read: SummaryRead): RowState {
  if (read === null) return "loading";
  if ("summary" in read) return "ready";
  return REFUSED_CODES.has(read.error.code ?? "") ? "refused" : "failed";
}

// ---- standings -------------------------------------------------------------

export type DueKind = "overdue" | "dueSoon" | "upcoming";
const DUE_SOON_DAYS = 7;

/** The VAT-like working that applies to the business, with its due date for the summary's month. */
export interface VatWorking {
  workingId: string;
  dueDate: string;
}

export type VatStanding =
  | { kind: "hidden" }
  | { kind: "none" }
  | { kind: "filed"; workingId: string }
  | { kind: "reviewed" | DueKind; workingId: string; dueDate: string; days: number };

export type PayeStanding =
  | { kind: "hidden" }
  | { kind: "noPayroll" }
  | { kind: DueKind; dueDate: string; days: number; period: string | null }
  | { kind: "paid" }
  | { kind: "noRun" };

export type EtimsHealth = "hidden" | "off" | "failed" | "waiting" | "ok";

function daysBetween(from: string, to: string): number {
  return Math.round((Date.parse(`${to}T00:00:00Z`) - Date.parse(`${from}T00:00:00Z`)) / 86_400_000);
}

function dueKind(days: number): DueKind {
  if (days < 0) return "overdue";
  return days <= DUE_SOON_DAYS ? "dueSoon" : "upcoming";
}

/** What picks a client's VAT-like working: its pack and registration, for the summary's month. */
export function vatFacts(summary: PracticeSummary) {
  return { packId: summary.packId, vatRegistered: summary.vatRegistered, fiscalYearStart: summary.fiscalYearStart, day: summary.periodEnd };
}

/**
 * The VAT standing. `working` is the working that applies (null when none does);
 * undefined means the tax workings are not known here, and the standing is not shown.
 */
export function vatStanding(summary: PracticeSummary, working: VatWorking | null | undefined): VatStanding {
  if (summary.filed === null || working === undefined) return { kind: "hidden" };
  if (working === null) return { kind: "none" };
  const month = summary.periodEnd.slice(0, 7);
  if (summary.filed.some((filing) => filing.workingId === working.workingId && filing.period === month)) {
    return { kind: "filed", workingId: working.workingId };
  }
  const days = daysBetween(summary.today, working.dueDate);
  const kind = summary.taxesReviewed ? "reviewed" : dueKind(days);
  return { kind, workingId: working.workingId, dueDate: working.dueDate, days };
}

export function payeStanding(summary: PracticeSummary): PayeStanding {
  const paye = summary.paye;
  if (paye === null) return { kind: "hidden" };
  if (!paye.hasPayroll) return { kind: "noPayroll" };
  if (paye.owed > 0 && paye.dueDate !== null) {
    const days = daysBetween(summary.today, paye.dueDate);
    return { kind: dueKind(days), dueDate: paye.dueDate, days, period: paye.period };
  }
  return paye.periodRunPosted ? { kind: "paid" } : { kind: "noRun" };
}

export function etimsHealth(summary: PracticeSummary): EtimsHealth {
  const etims = summary.etims;
  if (etims === null) return "hidden";
  if (etims.total === 0) return "off";
  if (etims.failed > 0) return "failed";
  return etims.waiting > 0 ? "waiting" : "ok";
}

export function linesToMatch(summary: PracticeSummary): number {
  return summary.bank ? summary.bank.statementLines + summary.bank.bookLines : 0;
}

function duePoints(kind: string): number {
  if (kind === "overdue") return 5;
  return kind === "dueSoon" ? 3 : 0;
}

export interface Standings {
  vat: VatStanding;
  paye: PayeStanding;
  etims: EtimsHealth;
}

export function standingsOf(summary: PracticeSummary, working: VatWorking | null | undefined): Standings {
  return { vat: vatStanding(summary, working), paye: payeStanding(summary), etims: etimsHealth(summary) };
}

export function attentionScore(summary: PracticeSummary, standings: Standings): number {
  const bank = summary.bank;
  let score = linesToMatch(summary) + (bank ? bank.reviewInbox + bank.missingReceipts : 0);
  score += duePoints(standings.vat.kind) + duePoints(standings.paye.kind);
  if (!summary.locked) score += 2;
  if (standings.etims === "failed") score += 4 + (summary.etims?.failed ?? 0);
  else if (standings.etims === "waiting") score += 1;
  return score;
}

const DATED = new Set(["overdue", "dueSoon", "upcoming", "reviewed"]);

/** The earliest due date of the standings that are coming or late, or null. */
export function nextDue(standings: Standings): string | null {
  const dates = [standings.vat, standings.paye]
    .filter((standing) => DATED.has(standing.kind))
    .map((standing) => (standing as { dueDate: string }).dueDate)
    .sort();
  return dates[0] ?? null;
}

// ---- cell texts --------------------------------------------------------------

export type Tone = "ok" | "warn" | "bad" | "muted";

export interface Cell {
  text: string;
  tone: Tone;
  detail?: string;
}

export type Column = "bank" | "inbox" | "receipts" | "vat" | "paye" | "month" | "etims";

export const COLUMNS: readonly { id: Column; label: string }[] = [
  { id: "bank", label: "Bank matching" },
  { id: "inbox", label: "Review inbox" },
  { id: "receipts", label: "Missing receipts" },
  { id: "vat", label: "VAT" },
  { id: "paye", label: "PAYE" },
  { id: "month", label: "Month closed" },
  { id: "etims", label: "eTIMS" },
];

const DASH: Cell = { text: "—", tone: "muted" };
const numbers = new Intl.NumberFormat("en-KE");

export function countText(n: number): string {
  return numbers.format(n);
}

export function daysText(n: number): string {
  return `${countText(n)} ${n === 1 ? "day" : "days"}`;
}

function dayOf(date: string, today: string, locale: string): string {
  return formatDayText(date, locale, date.slice(0, 4) !== today.slice(0, 4));
}

function countCell(n: number | undefined, detail?: string): Cell {
  if (n === undefined) return DASH;
  if (n === 0) return { text: "Nothing to do", tone: "ok" };
  return detail ? { text: countText(n), tone: "warn", detail } : { text: countText(n), tone: "warn" };
}

function dueCell(kind: DueKind | "reviewed", dueDate: string, days: number, today: string, locale: string, prefix?: string): Cell {
  const on = dayOf(dueDate, today, locale);
  const named = (text: string) => (prefix ? `${prefix} · ${text}` : text);
  switch (kind) {
    case "reviewed":
      return { text: "Reviewed", tone: "ok", detail: named(`Due ${on}`) };
    case "overdue":
      return { text: `${daysText(-days)} late`, tone: "bad", detail: named(`Due ${on}`) };
    case "dueSoon":
      return { text: days === 0 ? "Due today" : `Due in ${daysText(days)}`, tone: "warn", detail: named(on) };
    case "upcoming":
      return prefix ? { text: `Due ${on}`, tone: "muted", detail: prefix } : { text: `Due ${on}`, tone: "muted" };
  }
}

export function vatCell(standing: VatStanding, today: string, locale = "en-KE"): Cell {
  switch (standing.kind) {
    case "hidden":
      return DASH;
    case "none":
      return { text: "Not registered", tone: "muted" };
    case "filed":
      return { text: "Filed", tone: "ok" };
    default:
      return dueCell(standing.kind, standing.dueDate, standing.days, today, locale);
  }
}

export function payeCell(standing: PayeStanding, today: string, locale = "en-KE"): Cell {
  switch (standing.kind) {
    case "hidden":
      return DASH;
    case "noPayroll":
      return { text: "No payroll", tone: "muted" };
    case "paid":
      return { text: "Paid", tone: "ok" };
    case "noRun":
      return { text: "No run for the month", tone: "warn" };
    default: {
      const period = standing.period && /^\d{4}-\d{2}$/.test(standing.period) ? formatMonth(standing.period, locale) : undefined;
      return dueCell(standing.kind, standing.dueDate, standing.days, today, locale, period);
    }
  }
}

export function monthCell(summary: PracticeSummary, locale = "en-KE"): Cell {
  const lock = summary.lockDate ? `Locked to ${dayOf(summary.lockDate, summary.today, locale)}` : "Never locked";
  return summary.locked ? { text: "Closed", tone: "ok", detail: lock } : { text: "Open", tone: "warn", detail: lock };
}

export function etimsCell(summary: PracticeSummary, health: EtimsHealth): Cell {
  const etims = summary.etims;
  switch (health) {
    case "hidden":
      return DASH;
    case "off":
      return { text: "Not used", tone: "muted" };
    case "ok":
      return { text: "All signed", tone: "ok" };
    case "waiting":
      return { text: `${countText(etims!.waiting)} waiting`, tone: "warn" };
    case "failed": {
      const cell: Cell = { text: `${countText(etims!.failed)} failed`, tone: "bad" };
      return etims!.waiting > 0 ? { ...cell, detail: `${countText(etims!.waiting)} waiting` } : cell;
    }
  }
}

export function cellsOf(summary: PracticeSummary, standings: Standings, locale = "en-KE"): Record<Column, Cell> {
  const bank = summary.bank;
  const oldest = bank?.oldest ? `oldest ${dayOf(bank.oldest, summary.today, locale)}` : undefined;
  const lines = linesToMatch(summary);
  return {
    bank: countCell(bank ? lines : undefined, lines > 0 ? oldest : undefined),
    inbox: countCell(bank?.reviewInbox),
    receipts: countCell(bank?.missingReceipts),
    vat: vatCell(standings.vat, summary.today, locale),
    paye: payeCell(standings.paye, summary.today, locale),
    month: monthCell(summary, locale),
    etims: etimsCell(summary, standings.etims),
  };
}

// ---- rows -------------------------------------------------------------------

export interface ClientRow {
  client: Client;
  state: RowState;
  /** Set when the state is ready. */
  summary: PracticeSummary | null;
  standings: Standings | null;
  cells: Record<Column, Cell> | null;
  score: number;
  nextDue: string | null;
  /** When the figures were read (a pack's making time). */
  at: number | null;
  error: string | null;
}

export function buildRow(client: Client, read: SummaryRead, working: VatWorking | null | undefined, locale = "en-KE"): ClientRow {
  const state = rowState(read);
  if (state !== "ready") {
    const error = read && "error" in read ? read.error.message : null;
    return { client, state, summary: null, standings: null, cells: null, score: 0, nextDue: null, at: null, error };
  }
  const { summary, at } = read as { summary: PracticeSummary; at: number };
  const standings = standingsOf(summary, working);
  return {
    client,
    state,
    summary,
    standings,
    cells: cellsOf(summary, standings, locale),
    score: attentionScore(summary, standings),
    nextDue: nextDue(standings),
    at,
    error: null,
  };
}

// ---- the list -----------------------------------------------------------------

export type ShowFilter = "all" | "attention" | "taxDue" | "notClosed";
export type SortOrder = "todo" | "nextDue" | "name" | "lastClosed";

export const SHOW_FILTERS: readonly { value: ShowFilter; label: string }[] = [
  { value: "all", label: "All clients" },
  { value: "attention", label: "Needs attention" },
  { value: "taxDue", label: "Tax due within 7 days" },
  { value: "notClosed", label: "Month not closed" },
];

export const SORT_ORDERS: readonly { value: SortOrder; label: string }[] = [
  { value: "todo", label: "Most to do" },
  { value: "nextDue", label: "Next tax due" },
  { value: "name", label: "Name" },
  { value: "lastClosed", label: "Last closed" },
];

const SOON = new Set(["overdue", "dueSoon"]);

export function shows(row: ClientRow, filter: ShowFilter): boolean {
  switch (filter) {
    case "all":
      return true;
    case "attention":
      return row.state === "failed" || row.state === "refused" || (row.state === "ready" && row.score > 0);
    case "taxDue":
      return !!row.standings && (SOON.has(row.standings.vat.kind) || SOON.has(row.standings.paye.kind));
    case "notClosed":
      return row.state === "ready" && !row.summary!.locked;
  }
}

function byOrder(order: SortOrder, a: ClientRow, b: ClientRow): number {
  switch (order) {
    case "todo":
      return b.score - a.score;
    case "nextDue":
      return (a.nextDue ?? "\uffff").localeCompare(b.nextDue ?? "\uffff");
    case "lastClosed":
      return (a.summary?.lockDate ?? "").localeCompare(b.summary?.lockDate ?? "");
    case "name":
      return 0;
  }
}

export function sortRows(rows: readonly ClientRow[], order: SortOrder): ClientRow[] {
  return [...rows].sort((a, b) => {
    const readyA = a.state === "ready" ? 0 : 1;
    const readyB = b.state === "ready" ? 0 : 1;
    if (readyA !== readyB) return readyA - readyB;
    return (readyA === 0 ? byOrder(order, a, b) : 0) || compareNames(a.client.name, b.client.name);
  });
}

export function countLabel(shown: number, total: number): string {
  const clients = `${countText(total)} ${total === 1 ? "client" : "clients"}`;
  return shown === total ? clients : `${countText(shown)} of ${clients}`;
}

// ---- opening a client at a cell ------------------------------------------------

/** Where a cloud client's cell leads in its books. */
export function placeOf(column: Column | "name", row: ClientRow): string {
  const kenyan = (row.client.kind === "cloud" ? row.client.country : null) === "ke" || row.summary?.packId === "ke";
  switch (column) {
    case "bank":
      return "/money/reconcile";
    case "inbox":
      return "/money/review";
    case "receipts":
      return kenyan ? "/tax?view=shield" : "/money";
    case "vat": {
      const vat = row.standings?.vat;
      return vat && "workingId" in vat ? `/tax?open=${encodeURIComponent(vat.workingId)}` : "/tax";
    }
    case "paye":
      return "/payroll";
    case "etims":
      return "/invoices";
    default:
      return "/";
  }
}

/** The console's month: the month before today's, as its last day. */
export function consoleMonthEnd(today: string): string {
  const year = Number(today.slice(0, 4));
  const month = Number(today.slice(5, 7));
  // Day 0 of this month is the last day of the one before.
  return new Date(Date.UTC(year, month - 1, 0)).toISOString().slice(0, 10);
}
