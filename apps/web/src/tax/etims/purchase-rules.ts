// The rules of the supplier invoices KRA reports: fetching them into the books page by
// page, matching them to the expenses already recorded, the words the list shows
// and what the answers to KRA carry.
import type { EtimsClient, EtimsPurchase, EtimsPurchaseAcceptInput } from "@/etims/client";
import type { StoredKraPurchase } from "@/etims/stored-purchase";

/** A stored KRA purchase as the books answer it. */
export interface KraPurchaseRow extends StoredKraPurchase {
  raw: unknown;
  matchedEntryId: string | null;
  matchedBy: "auto" | "user" | null;
  decision: "accepted" | "rejected" | null;
  decidedAt?: string | null;
  kraState: "pending" | "sent" | null;
  /** Why this device may not tell KRA yet: its answer waits for the other devices, or the answer standing was given on another one. */
  /**
   * Why this device does not tell KRA now: "waiting" for its other devices to agree on the
   * answer, "elsewhere" while the device that gave it tells KRA, "stranded" when that device
   * has not been seen for 14 days and this one may tell KRA instead, "reclaim" when this
   * device gave it so long ago that another may have taken it over: it asks again first.
   */
  kraHold?: "waiting" | "elsewhere" | "stranded" | "reclaim" | null;
  fetchedAt?: string;
}

/** A row to store, as fetched: KRA's columns, the whole record and when it came. */
export type PurchaseSave = Pick<KraPurchaseRow, "id" | "supplierName" | "supplierPin" | "invoiceNumber" | "date" | "total" | "tax"> & {
  raw: EtimsPurchase;
  fetchedAt: string;
};

export interface PurchaseMatch {
  id: string;
  entryId: string | null;
  by: "auto" | "user";
}

/** A recorded expense an invoice may back; `amount` includes its input VAT. */
export interface ExpenseCandidate {
  entryId: string;
  date: string;
  amount: number;
  supplierName?: string | null;
  supplierPin?: string | null;
  invoiceRef?: string | null;
}

export const UPDATED_META = "etims.purchases.updated";
export const FETCHED_META = "etims.purchases.fetched";
export const SINCE_META = "etims.purchases.since";

export const MAX_PAGES = 50;
const SAVE_LIMIT = 10_000;
const REFRESH_AFTER_MS = 12 * 60 * 60 * 1000;
const MATCH_LOOKBACK_DAYS = 366;

const DATE_START = /^\d{4}-\d{2}-\d{2}/;

const text = (value: unknown): string | null => (typeof value === "string" ? value : null);
const whole = (value: unknown): number | null => (typeof value === "number" && Number.isSafeInteger(value) ? value : null);

/** What the books store of one fetched invoice. */
export function purchaseSave(item: EtimsPurchase, fetchedAt: string): PurchaseSave {
  const date = text(item.date);
  return {
    id: item.id,
    supplierName: text(item.supplierName),
    supplierPin: text(item.supplierPin),
    invoiceNumber: text(item.invoiceNumber),
    date: date && DATE_START.test(date) ? date.slice(0, 10) : null,
    total: whole(item.total),
    tax: whole(item.tax),
    raw: item,
    fetchedAt,
  };
}

export interface RefreshDeps {
  client: Pick<EtimsClient, "purchases">;
  save(rows: PurchaseSave[]): Promise<void>;
  getMeta(key: string): Promise<string | null>;
  setMeta(key: string, value: string): Promise<void>;
  /** The time the refresh begins, RFC 3339. */
  now(): string;
}

export interface RefreshResult {
  pages: number;
  saved: number;
}

/**
 * Reads KRA's list from the kept cursor, page by page up to the limit, storing each
 * page, then keeps when and from where it was read. The cursor kept is the first
 * page's, so a refresh cut short at the limit is resumed by the next.
 */
export async function refreshPurchases(deps: RefreshDeps): Promise<RefreshResult> {
  const started = deps.now();
  let cursor = (await deps.getMeta(SINCE_META)) ?? undefined;
  let first: { lastUpdated?: string | null; since?: string | null } | null = null;
  let pages = 0;
  let saved = 0;
  while (pages < MAX_PAGES) {
    const page = await deps.client.purchases(cursor);
    pages += 1;
    first ??= page;
    const rows = page.items.map((item) => purchaseSave(item, started));
    for (let at = 0; at < rows.length; at += SAVE_LIMIT) await deps.save(rows.slice(at, at + SAVE_LIMIT));
    saved += rows.length;
    if (!page.nextCursor) break;
    cursor = page.nextCursor;
  }
  await deps.setMeta(UPDATED_META, first?.lastUpdated || started);
  await deps.setMeta(FETCHED_META, started);
  if (first?.since) await deps.setMeta(SINCE_META, first.since);
  return { pages, saved };
}

/** An automatic refresh is due when the list was never read or was read over 12 hours ago. */
export function refreshDue(fetched: string | null, now: number): boolean {
  if (!fetched) return true;
  const at = Date.parse(fetched);
  return !Number.isFinite(at) || now - at > REFRESH_AFTER_MS;
}

const IGNORED_WORDS = new Set(["LTD", "LIMITED", "CO", "COMPANY", "ENTERPRISES", "ENTERPRISE", "THE", "AND", "KENYA"]);

const squeeze = (value: string | null | undefined) => (value ?? "").toUpperCase().replace(/[^\p{L}\p{N}]/gu, "");

function nameWords(name: string | null | undefined): Set<string> {
  const words = (name ?? "").toUpperCase().split(/[^\p{L}\p{N}]+/u);
  return new Set(words.filter((word) => word.length >= 3 && !IGNORED_WORDS.has(word)));
}

const DAY_MS = 86_400_000;

function daysApart(a: string, b: string): number | null {
  const from = Date.parse(`${a.slice(0, 10)}T00:00:00Z`);
  const to = Date.parse(`${b.slice(0, 10)}T00:00:00Z`);
  if (!Number.isFinite(from) || !Number.isFinite(to)) return null;
  return Math.abs(from - to) / DAY_MS;
}

/** How well a stored invoice fits a recorded expense; 0 is no fit. */
export function matchScore(row: Pick<KraPurchaseRow, "invoiceNumber" | "supplierPin" | "supplierName" | "total" | "date">, candidate: ExpenseCandidate): number {
  const ours = squeeze(row.invoiceNumber);
  if (ours !== "" && ours === squeeze(candidate.invoiceRef)) return 10;
  const pin = squeeze(row.supplierPin);
  const pinMatch = pin !== "" && pin === squeeze(candidate.supplierPin);
  const theirs = nameWords(candidate.supplierName);
  const sharedWord = [...nameWords(row.supplierName)].some((word) => theirs.has(word));
  if (!pinMatch && !sharedWord) return 0;
  const days = row.date ? daysApart(row.date, candidate.date) : null;
  if (days === null) return 0;
  if (row.total !== null && row.total !== undefined) {
    if (row.total !== candidate.amount || days > 7) return 0;
    return 4 + (pinMatch ? 2 : 0) + (sharedWord ? 1 : 0) + (days <= 1 ? 1 : 0);
  }
  if (days > 3) return 0;
  return 1 + (pinMatch ? 1 : 0) + (days <= 1 ? 0.5 : 0);
}

/**
 * The automatic matches to send: the best-scoring pairs taken greedily, each invoice
 * and each expense once, leaving the user's matches and the expenses they hold alone;
 * an invoice matched automatically before and not now is unlinked.
 */
export function autoMatches(rows: readonly KraPurchaseRow[], candidates: readonly ExpenseCandidate[]): PurchaseMatch[] {
  const held = new Set(rows.filter((row) => row.matchedBy === "user" && row.matchedEntryId).map((row) => row.matchedEntryId!));
  const open = rows.filter((row) => row.matchedBy !== "user");
  const free = candidates.filter((candidate) => !held.has(candidate.entryId));
  const pairs: { row: string; entry: string; score: number }[] = [];
  for (const row of open) {
    for (const candidate of free) {
      const score = matchScore(row, candidate);
      if (score > 0) pairs.push({ row: row.id, entry: candidate.entryId, score });
    }
  }
  const order = (a: string, b: string) => (a < b ? -1 : a > b ? 1 : 0);
  pairs.sort((a, b) => b.score - a.score || order(a.row, b.row) || order(a.entry, b.entry));
  const usedRows = new Set<string>();
  const usedEntries = new Set<string>();
  const matches: PurchaseMatch[] = [];
  for (const pair of pairs) {
    if (usedRows.has(pair.row) || usedEntries.has(pair.entry)) continue;
    usedRows.add(pair.row);
    usedEntries.add(pair.entry);
    matches.push({ id: pair.row, entryId: pair.entry, by: "auto" });
  }
  for (const row of open) {
    if (row.matchedBy === "auto" && row.matchedEntryId && !usedRows.has(row.id)) matches.push({ id: row.id, entryId: null, by: "auto" });
  }
  return matches;
}

/** The dates the candidates are read over: from the earliest stored invoice, at most 366 days back, to today. */
export function candidateRange(rows: readonly KraPurchaseRow[], today: string, addDays: (date: string, days: number) => string): { from: string; to: string } {
  const floor = addDays(today, -MATCH_LOOKBACK_DAYS);
  const dates = rows.map((row) => row.date).filter((date): date is string => !!date && DATE_START.test(date));
  const earliest = dates.reduce((low, date) => (date < low ? date : low), today);
  return { from: earliest < floor ? floor : earliest, to: today };
}

/** KRA's record is usable when it is an object with a `lines` array. */
export function usableRecord(raw: unknown): raw is Record<string, unknown> & { lines: unknown[] } {
  return typeof raw === "object" && raw !== null && !Array.isArray(raw) && Array.isArray((raw as { lines?: unknown }).lines);
}

export function rowTitle(row: KraPurchaseRow): string {
  return row.supplierName || row.supplierPin || row.invoiceNumber || row.id;
}

export function decisionBadge(row: KraPurchaseRow): string | null {
  if (!row.decision) return null;
  if (row.kraState === "pending" && row.kraHold === "waiting") return "Waiting for your other devices";
  if (row.kraState === "pending" && (row.kraHold === "elsewhere" || row.kraHold === "stranded")) return "Answered on another device";
  if (row.kraState === "pending") return "KRA not told yet";
  return row.decision === "accepted" ? "Accepted" : "Rejected";
}

/** Whether this device tells KRA the row's answer now: answered, KRA not told, and nothing holding it here. */
export function mayTellKra(row: KraPurchaseRow): boolean {
  return row.decision !== null && row.kraState === "pending" && !row.kraHold;
}

/** What a held answer waits for, said under the row; null when nothing holds it. */
export function holdText(row: KraPurchaseRow): string | null {
  if (!row.decision || row.kraState !== "pending") return null;
  if (row.kraHold === "waiting") return "KRA can be told once your other devices agree on this answer.";
  if (row.kraHold === "elsewhere") return "KRA is told from the device that gave this answer.";
  if (row.kraHold === "stranded") return "The device that gave this answer has not been seen for more than 14 days, so it may never tell KRA. Tell KRA from this device instead.";
  return null;
}

export function matchText(row: KraPurchaseRow): string {
  return row.matchedEntryId ? "Matches an expense" : "No matching expense";
}

export type RowAction = "accept" | "reject" | "unlink" | "tell" | "takeOver";

/** The actions a row offers, in the order they show. */
export function rowActions(row: KraPurchaseRow): RowAction[] {
  const actions: RowAction[] = [];
  const usable = usableRecord(row.raw);
  if (!row.decision) {
    if (usable) actions.push("accept", "reject");
    if (row.matchedBy === "auto" && row.matchedEntryId) actions.push("unlink");
  } else if ((mayTellKra(row) || row.kraHold === "reclaim") && usable) {
    actions.push("tell");
  } else if (row.kraState === "pending" && row.kraHold === "stranded" && usable) {
    actions.push("takeOver");
  }
  return actions;
}

const MINUTE_MS = 60_000;
const HOUR_MS = 60 * MINUTE_MS;

/** How long ago KRA's list was updated. */
export function freshnessText(updated: string, now: number): string {
  const at = Date.parse(updated);
  const ago = Number.isFinite(at) ? Math.max(0, now - at) : 0;
  if (ago < 2 * MINUTE_MS) return "updated just now";
  if (ago < HOUR_MS) return `updated ${Math.floor(ago / MINUTE_MS)} minutes ago`;
  if (ago < 2 * HOUR_MS) return "updated an hour ago";
  if (ago < DAY_MS) return `updated ${Math.floor(ago / HOUR_MS)} hours ago`;
  if (ago < 2 * DAY_MS) return "updated yesterday";
  return `updated ${Math.floor(ago / DAY_MS)} days ago`;
}

/** The section's header line. */
export function headerText(rows: readonly KraPurchaseRow[], updated: string | null, now: number): string {
  if (!updated) return "Not checked yet.";
  const fresh = freshnessText(updated, now);
  if (rows.length === 0) return fresh;
  const matched = rows.filter((row) => row.matchedEntryId).length;
  return `${fresh} · ${matched} of ${rows.length} match an expense you recorded`;
}

/** What KRA is told about a decided invoice. */
export function tellKraInput(row: KraPurchaseRow, today: string): EtimsPurchaseAcceptInput {
  if (!usableRecord(row.raw)) throw new Error("KRA's record has no lines. Refresh, then accept.");
  const accept = row.decision === "accepted";
  return accept ? { purchase: row.raw, accept, date: row.date ?? today } : { purchase: row.raw, accept };
}

export function toldText(row: Pick<KraPurchaseRow, "decision">): string {
  return row.decision === "accepted" ? "Accepted. KRA has your answer." : "Rejected. KRA has your answer.";
}

export const NOT_TOLD_TEXT = "Saved. KRA hasn't heard yet: use Tell KRA when you're online.";
export const HELD_TEXT = "Saved. Once your other devices agree on this answer, use Tell KRA.";
