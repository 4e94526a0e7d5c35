// Statement lines as the review inbox reads them: what the engine answers for lines,
// invoice, bill and transfer suggestions, and the few pure steps the screen takes
// over them (which lines show, what a bulk post sends, the best match of a line).
import { formatLongDate } from "@/kit";
import { defaultVatOn, sentVat, type Account, type Direction, type SentVat, type TaxClass, type VatSettings } from "@/books";

export type LineStatus = "new" | "posted" | "ignored";

/** A row of `listStatementLines`. */
export interface StatementLine {
  id: string;
  statementId: string | null;
  moneyAccountId: string;
  date: string;
  description: string;
  amount: number;
  balance: number | null;
  reference: string | null;
  counterparty: string | null;
  source: string | null;
  status: LineStatus;
  suggestedAccountId: string | null;
  /** The VAT of the rule that suggested the category, while the suggestion is the rule's. */
  suggestedTaxClass?: string | null;
  suggestionSource: "rule" | "ai" | "user" | null;
  entryId: string | null;
  /** The entry of the books that already records a waiting line; the engine then guesses no category. */
  recordedEntryId?: string | null;
}

export interface InvoiceMatch {
  lineId: string;
  invoiceId: string;
  invoiceNumber: string;
  customerName: string;
  outstanding: number;
  exact: boolean;
  partial: boolean;
  score: number;
  reasons: string[];
}

export interface BillMatch {
  billId: string;
  billNumber: string;
  lineId: string;
  contactId: string;
  supplierName: string;
  owed: number;
  exact: boolean;
  partial: boolean;
  score: number;
  reasons: string[];
}

export interface TransferSuggestion {
  outLineId: string;
  inLineId: string;
  amount: number;
  fee: number;
  reasons: string[];
  knownPair: boolean;
  wording: boolean;
  exactAmount: boolean;
}

/** A journal entry that already records a line (`suggestEntryMatches`). */
export interface EntryMatch {
  lineId: string;
  entryId: string;
  date: string;
  memo: string | null;
  amount: number;
  gapDays: number;
}

/** One candidate of a line, an invoice, a bill or a booked entry, as the match dialog offers it. */
export type LineMatch =
  | { kind: "invoice"; id: string; number: string; name: string; owed: number; score: number; reasons: string[]; fee: boolean }
  | { kind: "bill"; id: string; number: string; name: string; owed: number; score: number; reasons: string[]; contactId: string }
  | { kind: "entry"; id: string; number: string; name: string; owed: number; score: number; reasons: string[] };

/** How the match dialog names a candidate: a document by its number, a booked entry by its day ("29 May 2026"). */
export function matchTitle(match: Pick<LineMatch, "kind" | "number">, locale: string): string {
  return match.kind === "entry" ? formatLongDate(match.number, locale) : match.number;
}

export const SHOW_CHOICES = [
  { value: "new", label: "To review" },
  { value: "posted", label: "Done" },
  { value: "ignored", label: "Ignored" },
] as const;

export const PAGE_SIZE = 100;

export const lineDirection = (line: Pick<StatementLine, "amount">): Direction => (line.amount < 0 ? "out" : "in");

export function lineTitle(line: Pick<StatementLine, "description" | "counterparty">): string {
  const counterparty = line.counterparty?.trim();
  const description = line.description.trim();
  if (!counterparty) return description || "—";
  if (!description || description.toLowerCase().includes(counterparty.toLowerCase())) return counterparty;
  return `${counterparty} · ${description}`;
}

/** The lines of one state and, when one is chosen, one account, oldest first as a statement reads. */
export function shownLines(lines: readonly StatementLine[], status: LineStatus, accountId?: string): StatementLine[] {
  return lines
    .filter((line) => line.status === status && (!accountId || line.moneyAccountId === accountId))
    .sort((a, b) => (a.date < b.date ? -1 : a.date > b.date ? 1 : 0));
}

/**
 * The review's count of waiting lines as the import put it: those a rule (or an earlier
 * pick) already gives a category are suggested, only the rest wait for a category.
 */
export function waitingWords(lines: readonly StatementLine[], locale: string): string {
  const waiting = lines.filter((line) => line.status === "new");
  const suggested = waiting.filter((line) => line.suggestedAccountId !== null).length;
  const recorded = waiting.filter((line) => line.suggestedAccountId === null && Boolean(line.recordedEntryId)).length;
  const open = waiting.length - suggested - recorded;
  const parts = [
    suggested > 0 ? `${suggested.toLocaleString(locale)} suggested` : null,
    recorded > 0 ? `${recorded.toLocaleString(locale)} already recorded` : null,
    open > 0 ? `${open.toLocaleString(locale)} waiting for a category` : null,
  ];
  return parts.filter(Boolean).join(", ");
}

/**
 * The entry that already records the line, unless the user picked a category: the line
 * is offered as that match, never posted again as new money.
 */
export function recordedEntryOf(line: StatementLine, picks: ReadonlyMap<string, string>): string | null {
  return picks.has(line.id) ? null : (line.recordedEntryId ?? null);
}

/** What the category column starts with: the user's pick, else the line's suggestion. */
export function chosenCategory(line: StatementLine, picks: ReadonlyMap<string, string>): string | null {
  return picks.get(line.id) ?? line.suggestedAccountId ?? null;
}

/** A line's VAT choice: "none", or the tax class its amount includes. */
export type LineVatChoice = TaxClass | "none";

/**
 * The VAT a line posts with: the user's choice, else what recording money starts at for
 * the same category and direction (a sale into a sales account includes standard VAT).
 */
export function lineVatChoice(settings: VatSettings, line: StatementLine, category: Account | undefined, chosen: LineVatChoice | undefined): LineVatChoice {
  if (!settings.registered) return "none";
  if (chosen) return chosen;
  if (line.suggestionSource === "rule" && line.suggestedTaxClass && category && category.id === line.suggestedAccountId) {
    return vatChoiceOf(settings, line.suggestedTaxClass);
  }
  return defaultVatOn({ registered: true, category, direction: lineDirection(line), hasEvidence: false }) ? "standard" : "none";
}

/** A stored tax class as a choice the book offers; a class it has no rate for carries no VAT. */
export function vatChoiceOf(settings: VatSettings, taxClass: string): LineVatChoice {
  return settings.classes.find((option) => option.value === taxClass)?.value ?? "none";
}

/** The VAT choices of a line or a rule: none, then the book's classes. */
export function vatChoiceItems(settings: VatSettings): { value: LineVatChoice; label: string }[] {
  return [{ value: "none", label: "No VAT" }, ...settings.classes.map((option) => ({ value: option.value, label: `VAT ${option.label}` }))];
}

export function lineVat(settings: VatSettings, choice: LineVatChoice): SentVat | null {
  return choice === "none" ? null : sentVat(settings, true, choice);
}

/**
 * The `postStatementLines` input for the picked lines that have a category, and the
 * lines left out because they have none yet.
 */
export function postPlan(
  lines: readonly StatementLine[],
  picks: ReadonlyMap<string, string>,
  vatOf: (line: StatementLine, accountId: string) => SentVat | null = () => null,
) {
  const posts: { lineId: string; accountId: string; vat?: SentVat }[] = [];
  const missing: StatementLine[] = [];
  for (const line of lines) {
    const accountId = chosenCategory(line, picks);
    if (!accountId) {
      missing.push(line);
      continue;
    }
    const vat = vatOf(line, accountId);
    posts.push(vat ? { lineId: line.id, accountId, vat } : { lineId: line.id, accountId });
  }
  return { posts, missing };
}

/**
 * Every candidate of each line: invoices and bills best first, then the entries
 * already booked, nearest first, which carry no score of their own.
 */
export function matchesByLine(
  invoices: readonly InvoiceMatch[],
  bills: readonly BillMatch[],
  entries: readonly EntryMatch[] = [],
  dismissed: ReadonlySet<string> = new Set(),
): Map<string, LineMatch[]> {
  const byLine = new Map<string, LineMatch[]>();
  const add = (lineId: string, match: LineMatch) => {
    if (dismissed.has(matchKey(lineId, match))) return;
    const list = byLine.get(lineId);
    if (list) list.push(match);
    else byLine.set(lineId, [match]);
  };
  for (const m of invoices) {
    add(m.lineId, { kind: "invoice", id: m.invoiceId, number: m.invoiceNumber, name: m.customerName, owed: m.outstanding, score: m.score, reasons: m.reasons, fee: m.reasons.includes("fee") });
  }
  for (const m of bills) {
    add(m.lineId, { kind: "bill", id: m.billId, number: m.billNumber, name: m.supplierName, owed: m.owed, score: m.score, reasons: m.reasons, contactId: m.contactId });
  }
  // Stable: the engine's own order stands among equal scores.
  for (const list of byLine.values()) list.sort((a, b) => b.score - a.score);
  for (const m of entries) {
    add(m.lineId, { kind: "entry", id: m.entryId, number: m.date, name: m.memo || "Booked entry", owed: Math.abs(m.amount), score: 0, reasons: m.gapDays === 0 ? ["same day"] : [`${m.gapDays} ${m.gapDays === 1 ? "day" : "days"} apart`] });
  }
  return byLine;
}

const REASON_WORDS: Record<string, string> = {
  number: "number",
  phone: "phone",
  name: "name",
  amount: "same amount",
  fee: "short by a fee",
  part: "part payment",
  date: "near the due date",
};

export function reasonsText(reasons: readonly string[]): string {
  return reasons.map((reason) => REASON_WORDS[reason] ?? reason).join(", ");
}

/** The transfer pairs whose lines are both still shown as waiting, less those the user hid. */
export function openTransfers(pairs: readonly TransferSuggestion[], waiting: ReadonlySet<string>, dismissed: ReadonlySet<string> = new Set()): TransferSuggestion[] {
  const used = new Set<string>();
  const out: TransferSuggestion[] = [];
  for (const pair of pairs) {
    if (!waiting.has(pair.outLineId) || !waiting.has(pair.inLineId) || dismissed.has(transferKey(pair))) continue;
    if (used.has(pair.outLineId) || used.has(pair.inLineId)) continue;
    used.add(pair.outLineId);
    used.add(pair.inLineId);
    out.push(pair);
  }
  return out;
}

/**
 * Two lines picked by hand as a transfer: the one that left is the out line. Whether
 * they make a transfer at all is the engine's to say.
 */
export function pickedPair(lines: readonly StatementLine[]): TransferSuggestion | null {
  if (lines.length !== 2) return null;
  const [first, second] = lines as [StatementLine, StatementLine];
  const [out, arrived] = second.amount < first.amount ? [second, first] : [first, second];
  const fee = -out.amount - arrived.amount;
  return { outLineId: out.id, inLineId: arrived.id, amount: -out.amount, fee, reasons: [], knownPair: false, wording: false, exactAmount: fee === 0 };
}

// The engine keeps hidden suggestions by key and leaves the filtering to the screen:
// a kind letter, the line and what it was offered, as the engine's other readers key them.
const KEY_LETTERS: Record<LineMatch["kind"], string> = { invoice: "i", bill: "b", entry: "e" };

export const matchKey = (lineId: string, match: Pick<LineMatch, "kind" | "id">): string => `${KEY_LETTERS[match.kind]}:${lineId}|${match.id}`;

export const transferKey = (pair: Pick<TransferSuggestion, "outLineId" | "inLineId">): string => `t:${pair.outLineId}|${pair.inLineId}`;

export type HiddenSuggestion = { key: string; kind: LineMatch["kind"] | "transfer"; lineId: string; otherId: string };

/** A hidden suggestion's key read back into its parts; null for a key this screen never writes. */
export function readSuggestionKey(key: string): HiddenSuggestion | null {
  const found = /^([tibe]):([^|]+)\|(.+)$/.exec(key);
  if (!found) return null;
  const [, letter, lineId, otherId] = found as unknown as [string, string, string, string];
  const kind = letter === "t" ? "transfer" : letter === "i" ? "invoice" : letter === "b" ? "bill" : "entry";
  return { key, kind, lineId, otherId };
}
