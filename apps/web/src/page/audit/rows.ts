// The audit log's rows as the screen shows them: who did it, the details in words,
// the book's day and time, the date range asked of the engine, and the day groups.
import type { BookClock } from "@/books";
import type { MoneyFormatter } from "@/kit";
import { formatDayText } from "@/kit";

export interface AuditRow {
  id: string;
  at: string;
  action: string;
  detail: unknown;
  actorId: string | null;
  actorName: string | null;
  via: string | null;
}

export interface AuditReply {
  rows: AuditRow[];
  nextCursor: string | null;
}

function text(value: unknown): string | null {
  return typeof value === "string" ? value : null;
}

/** The engine's reply, with any row it could not have written dropped. */
export function readAuditReply(reply: unknown): AuditReply {
  const body = (typeof reply === "object" && reply !== null ? reply : {}) as Record<string, unknown>;
  const rows = Array.isArray(body.rows) ? body.rows : [];
  const read: AuditRow[] = [];
  for (const raw of rows as Record<string, unknown>[]) {
    const id = text(raw?.id);
    const at = text(raw?.at);
    const action = text(raw?.action);
    if (id === null || at === null || action === null) continue;
    read.push({ id, at, action, detail: raw.detail ?? null, actorId: text(raw.actorId), actorName: text(raw.actorName), via: text(raw.via) });
  }
  const next = text(body.nextCursor);
  return { rows: read, nextCursor: next && next !== "" ? next : null };
}

// --- who ---------------------------------------------------------------------------

export type WhoKind = "support" | "automatic" | "device" | "person";

export interface Who {
  kind: WhoKind;
  label: string;
  hint?: string;
}

export const SUPPORT_LABEL = "Tavoro support";
const SUPPORT_HINT = "Signed in through support access an Owner granted.";
const JOB_NAMES: Readonly<Record<string, string>> = { recurring: "repeating invoices", cloud: "the cloud books" };
const SUPPORT_NAME = /\bsupport\b\s*[:·-]?\s*[([]?\s*([^)\]]*?)\s*[)\]]?\s*$/i;

function supportName(actorName: string | null): string {
  if (!actorName) return "";
  const match = SUPPORT_NAME.exec(actorName);
  return (match ? (match[1] ?? "") : actorName).trim();
}

export function whoOf(row: Pick<AuditRow, "actorId" | "actorName" | "via">): Who {
  if (row.via === "support") {
    const name = supportName(row.actorName);
    return { kind: "support", label: name ? `${SUPPORT_LABEL} · ${name}` : SUPPORT_LABEL, hint: SUPPORT_HINT };
  }
  if (row.via?.startsWith("workflow:")) {
    const job = row.via.slice("workflow:".length);
    const name = Object.hasOwn(JOB_NAMES, job) ? JOB_NAMES[job]! : job;
    return { kind: "automatic", label: "Automatic", hint: `Done by ${name}, not a person.` };
  }
  if (!row.actorId && !row.actorName) return { kind: "device", label: "This device" };
  return { kind: "person", label: row.actorName || row.actorId || "" };
}

export interface PersonChoice {
  value: string;
  label: string;
}

/** The distinct actors with an id among the rows, sorted by their label. */
export function personChoices(rows: readonly AuditRow[]): PersonChoice[] {
  const seen = new Map<string, string>();
  for (const row of rows) {
    if (row.actorId && !seen.has(row.actorId)) seen.set(row.actorId, whoOf(row).label);
  }
  return [...seen].map(([value, label]) => ({ value, label })).sort((a, b) => a.label.localeCompare(b.label));
}

// --- days and times ----------------------------------------------------------------

function shiftDay(day: string, days: number): string {
  return new Date(Date.parse(`${day}T00:00:00Z`) + days * 86_400_000).toISOString().slice(0, 10);
}

export interface DateFilter {
  from: string | null;
  to: string | null;
}

/** The chosen days, a start alone meaning that one day; null for any date. */
export function chosenRange(filter: DateFilter): { from: string; to: string } | null {
  if (!filter.from) return null;
  return { from: filter.from, to: filter.to ?? filter.from };
}

export interface AuditQuery {
  limit: number;
  cursor?: string;
  actorId?: string;
  from?: string;
  to?: string;
}

/**
 * The engine compares the stored instants' own (UTC) dates, so the request takes one
 * day more on each side and the screen keeps the rows of the chosen days of the book.
 */
export function auditQuery(limit: number, filter: DateFilter, actorId: string | null, cursor?: string): AuditQuery {
  const range = chosenRange(filter);
  return {
    limit,
    ...(cursor ? { cursor } : {}),
    ...(actorId ? { actorId } : {}),
    ...(range ? { from: shiftDay(range.from, -1), to: shiftDay(range.to, 1) } : {}),
  };
}

export function withinRange(row: Pick<AuditRow, "at">, range: { from: string; to: string } | null, clock: BookClock): boolean {
  if (!range) return true;
  const day = clock.day(row.at);
  return day >= range.from && day <= range.to;
}

export interface DayGroup {
  day: string;
  rows: AuditRow[];
}

/** Rows newest first under the book's day, in the order they came. */
export function groupByDay(rows: readonly AuditRow[], clock: BookClock): DayGroup[] {
  const groups: DayGroup[] = [];
  for (const row of rows) {
    const day = clock.day(row.at);
    const last = groups.at(-1);
    if (last && last.day === day) last.rows.push(row);
    else groups.push({ day, rows: [row] });
  }
  return groups;
}

export function dayHeading(day: string, locale: string): string {
  const date = new Date(`${day}T00:00:00Z`);
  if (Number.isNaN(date.getTime())) return day;
  return new Intl.DateTimeFormat(locale, { weekday: "short", day: "numeric", month: "short", year: "numeric", timeZone: "UTC" }).format(date);
}

// --- details -----------------------------------------------------------------------

const SKIPPED_KEYS = new Set([
  "count",
  "lastSeq",
  "seq",
  "version",
  "hash",
  "digest",
  "attempt",
  "rev",
  "cursor",
  "watermark",
  "requestId",
]);

const MONEY_KEYS = new Set([
  "amount",
  "credit",
  "unitCost",
  "total",
  "balance",
  "difference",
  "gross",
  "net",
  "vat",
  "paid",
  "change",
  "float",
  "discount",
  "tendered",
  "cash",
  "price",
  "cost",
  "fee",
  "tax",
  "subtotal",
  "counted",
  "expected",
  "basicPay",
]);

// An id by its name (`id`, `entryId`, `employeeID`, `leave_id`), not every word
// ending in the letters: `paid` is money, `void` a fact.
const ID_KEY = /(?:^|_)id$|I[dD]$/;

const FORMAT_NAMES: Readonly<Record<string, string>> = { pdf: "PDF", xlsx: "Excel", csv: "CSV", zip: "ZIP" };
const MAX_DETAIL_FIELDS = 3;

/** A key as words: camel case split, dots and underscores as spaces, lower case, no trailing "Minor". */
export function keyWords(key: string): string {
  return key
    .replace(/Minor$/, "")
    .replace(/([a-z0-9])([A-Z])/g, "$1 $2")
    .replace(/[._]+/g, " ")
    .trim()
    .toLowerCase();
}

function isMoneyKey(key: string): boolean {
  return MONEY_KEYS.has(key) || key.endsWith("Minor");
}

export interface DetailContext {
  money: MoneyFormatter;
  locale: string;
  moduleNames: ReadonlyMap<string, string>;
  clock: BookClock;
}

function record(value: unknown): Record<string, unknown> | null {
  return typeof value === "object" && value !== null && !Array.isArray(value) ? (value as Record<string, unknown>) : null;
}

function moduleList(value: unknown, names: ReadonlyMap<string, string>): string {
  if (!Array.isArray(value)) return "";
  return value
    .filter((id): id is string => typeof id === "string")
    .map((id) => names.get(id) ?? id)
    .join(", ");
}

function modulesDetails(detail: Record<string, unknown>, ctx: DetailContext): string {
  const on = moduleList(detail.enable, ctx.moduleNames);
  const off = moduleList(detail.disable, ctx.moduleNames);
  return [on && `On: ${on}`, off && `Off: ${off}`].filter(Boolean).join(" · ");
}

export function exportKindWords(kind: string): string {
  if (kind === "pack.accountant") return "Accountant pack";
  const dot = kind.indexOf(".");
  return keyWords(dot >= 0 ? kind.slice(dot + 1) : kind);
}

function exportDetails(detail: Record<string, unknown>, ctx: DetailContext): string {
  const parts: string[] = [];
  if (typeof detail.kind === "string") parts.push(exportKindWords(detail.kind));
  if (typeof detail.format === "string") {
    parts.push(Object.hasOwn(FORMAT_NAMES, detail.format) ? FORMAT_NAMES[detail.format]! : detail.format.toUpperCase());
  }
  if (typeof detail.from === "string" && typeof detail.to === "string") {
    parts.push(`${formatDayText(detail.from, ctx.locale)} – ${formatDayText(detail.to, ctx.locale)}`);
  }
  return parts.join(" · ");
}

function plainFields(detail: Record<string, unknown>, ctx: DetailContext): string {
  const shown: string[] = [];
  for (const [key, value] of Object.entries(detail)) {
    if (shown.length >= MAX_DETAIL_FIELDS) break;
    if (ID_KEY.test(key) || SKIPPED_KEYS.has(key)) continue;
    if (value === true) {
      shown.push(keyWords(key));
    } else if (typeof value === "number" && Number.isFinite(value)) {
      shown.push(`${keyWords(key)} ${isMoneyKey(key) ? ctx.money(value) : String(value)}`);
    } else if (typeof value === "string" && value !== "") {
      shown.push(`${keyWords(key)} ${value}`);
    }
  }
  return shown.join(" · ");
}

/** The row's details in words; empty when it has none worth showing. */
export function rowDetails(row: Pick<AuditRow, "action" | "detail">, ctx: DetailContext): string {
  const { detail } = row;
  if (detail === null || detail === undefined) return "";
  const fields = record(detail);
  if (!fields) return Array.isArray(detail) ? "" : String(detail);
  if (row.action === "modules.changed") return modulesDetails(fields, ctx);
  if (row.action === "export.file") return exportDetails(fields, ctx);
  return plainFields(fields, ctx);
}
