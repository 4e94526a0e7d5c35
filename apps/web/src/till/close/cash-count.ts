// The cash counted at close: whole counts of each note and coin, their total, what
// the close sends, and how far the drawer is from what it should hold.
export const DENOMINATIONS = [1000, 500, 200, 100, 50, 40, 20, 10, 5, 1] as const;

/** A typed count: a whole number of zero or more, else nothing. */
export function readCount(text: string): number | null {
  const typed = text.trim();
  return /^\d+$/.test(typed) ? Number(typed) : null;
}

/** The counts typed, by denomination, as whole numbers above zero. */
export function typedCounts(typed: Readonly<Record<string, string>>): Record<string, number> {
  const counts: Record<string, number> = {};
  for (const denomination of DENOMINATIONS) {
    const count = readCount(typed[String(denomination)] ?? "");
    if (count !== null && count > 0) counts[String(denomination)] = count;
  }
  return counts;
}

/** The counted total in minor units: round(denomination × 100) × count over the counts above zero. */
export function countTotal(typed: Readonly<Record<string, string>>): number {
  let total = 0;
  for (const [denomination, count] of Object.entries(typedCounts(typed))) total += Math.round(Number(denomination) * 100) * count;
  return total;
}

export type Difference = { kind: "exact" } | { kind: "short" | "over"; amount: number };

export function difference(counted: number, expected: number): Difference {
  const gap = counted - expected;
  if (gap === 0) return { kind: "exact" };
  return gap < 0 ? { kind: "short", amount: -gap } : { kind: "over", amount: gap };
}

export interface CloseForm {
  typed: Readonly<Record<string, string>>;
  /** The counted field as typed; blank means the count's total. */
  countedText: string;
  note: string;
  varianceAccountId: string;
}

/** The counted cash: the field when it holds an amount, else the count's total; null when the field doesn't read. */
export function countedCash(form: CloseForm, parseMoney: (text: string) => number | null): number | null {
  if (form.countedText.trim() === "") return countTotal(form.typed);
  const amount = parseMoney(form.countedText);
  return amount === null || amount < 0 ? null : amount;
}

/** The argument of `posCloseSession`, or null while the counted cash does not read. */
export function closeInput(sessionId: string, date: string, form: CloseForm, parseMoney: (text: string) => number | null): Record<string, unknown> | null {
  const counted = countedCash(form, parseMoney);
  if (counted === null) return null;
  const counts = typedCounts(form.typed);
  const note = form.note.trim();
  return {
    sessionId,
    date,
    countedCash: counted,
    ...(Object.keys(counts).length > 0 ? { count: counts } : {}),
    note: note || null,
    varianceAccountId: form.varianceAccountId || null,
  };
}
