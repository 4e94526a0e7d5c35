// What the screen says after `importStatement`: the counts, the balance check, the
// overlap, the lines left out before the books' start, and the sum of two calls when the
// start date was moved.
import { countText } from "./summary";

export interface StatementOverlap {
  fileName: string | null;
  from: string;
  to: string;
}

export interface ImportStatementResult {
  statementId: string;
  continuityWarning: string | null;
  overlap: StatementOverlap | null;
  added: number;
  duplicates: number;
  formatDuplicates: number;
  beforeStart: number;
  autoCategorised: number;
  preCategorised: number;
  from: string | null;
  to: string | null;
  closingBalance: number | null;
  bookBalance: number;
}

export interface StatementLineRow {
  date: string;
  amount: number;
  /** The entry of the books that already records the line (an invoice's payment). */
  recordedEntryId?: string | null;
}

/**
 * The amounts of the account's waiting lines up to the file's last day that saving them
 * adds to the books: a line an entry already records is in the books' balance, and
 * linking it adds nothing.
 */
export function unpostedAmount(lines: readonly StatementLineRow[], to: string | null): number {
  return lines.reduce((sum, line) => ((to === null || line.date <= to) && !line.recordedEntryId ? sum + line.amount : sum), 0);
}

const plural = (count: number, one: string, many: string) => `${countText(count)} ${count === 1 ? one : many}`;

export interface CountRow {
  label: string;
  count: number;
}

/** The counts shown, those that may be zero only when not. */
export function resultCounts(found: number, skipped: number, result: ImportStatementResult): CountRow[] {
  const rows: CountRow[] = [
    { label: "Found", count: found },
    { label: "Auto-categorised", count: result.autoCategorised },
    { label: "Need you", count: Math.max(0, result.added - result.autoCategorised - result.preCategorised) },
  ];
  if (skipped !== 0) rows.push({ label: "Skipped", count: skipped });
  if (result.beforeStart !== 0) rows.push({ label: "Before the books' start", count: result.beforeStart });
  if (result.duplicates !== 0) rows.push({ label: "Already imported", count: result.duplicates });
  return rows;
}

export function unreadableText(unreadable: number): string | null {
  return unreadable === 0 ? null : `${plural(unreadable, "row", "rows")} couldn't be read and were left out.`;
}

export function importedText(added: number): string | null {
  return added === 0 ? null : `${plural(added, "transaction", "transactions")} imported`;
}

export function nothingNew(result: Pick<ImportStatementResult, "added" | "duplicates">): boolean {
  return result.added === 0 && result.duplicates !== 0;
}

/**
 * The balance check's sentences, or none without a closing balance. Without a review
 * inbox to post the lines from, they will not be saved to the books, so the check
 * promises nothing of them and compares the statement with the books as they are.
 */
export function balanceCheck(
  result: Pick<ImportStatementResult, "closingBalance" | "bookBalance">,
  unposted: number,
  money: (minor: number) => string,
  reviewOpen = true,
): string[] {
  if (result.closingBalance === null) return [];
  const closing = money(result.closingBalance);
  if (!reviewOpen) {
    return [`Statement closing balance ${closing}. Your books show ${money(result.bookBalance)}: the imported lines are not in them until they are posted from the review inbox.`];
  }
  const expected = result.bookBalance + unposted;
  if (expected === result.closingBalance) return [`Statement closing balance ${closing} matches your books once these are saved ✓`];
  const difference = money(Math.abs(expected - result.closingBalance));
  return [
    `Statement closing balance ${closing}, your books will show ${money(expected)} (difference ${difference}).`,
    "Check To review and your opening balance.",
  ];
}

/** The overlap with another file, said only when lines were skipped for it. */
export function overlapText(result: Pick<ImportStatementResult, "overlap" | "duplicates" | "formatDuplicates">, day: (date: string) => string): string | null {
  const { overlap, duplicates, formatDuplicates } = result;
  if (!overlap || duplicates === 0) return null;
  const name = overlap.fileName ?? "Statement";
  const skipped = `${plural(duplicates, "line was", "lines were")} already imported and skipped`;
  const other = formatDuplicates !== 0 ? `, ${formatDuplicates} from a file in another format` : "";
  return `Overlaps ${name} (${day(overlap.from)} – ${day(overlap.to)}). ${skipped}${other}.`;
}

/** The notice of lines left out before the books' start, when it applies. */
export function beforeStartText(beforeStart: number, startDate: string | null, fileFrom: string | null, day: (date: string) => string): string | null {
  if (beforeStart === 0 || !startDate || !fileFrom) return null;
  return `${plural(beforeStart, "transaction is", "transactions are")} before your books start (${day(startDate)}). Already in your opening balances.`;
}

export function moveStartLabel(fileFrom: string, day: (date: string) => string): string {
  return `Start my books on ${day(fileFrom)} instead`;
}

/** Both calls' result after the start date moved: the additions summed, the rest the second's. */
export function combineResults(first: ImportStatementResult, second: ImportStatementResult): ImportStatementResult {
  return {
    ...second,
    added: first.added + second.added,
    autoCategorised: first.autoCategorised + second.autoCategorised,
    preCategorised: first.preCategorised + second.preCategorised,
    duplicates: first.duplicates,
  };
}

export interface StoredStatement {
  id: string;
  moneyAccountId: string;
  sourceFileName: string;
  sourceHash: string;
  periodStart: string;
  periodEnd: string;
  openingBalance: number | null;
  closingBalance: number | null;
}
