// New account codes are taken from a range of numbers, the first one no account of the
// chart holds (archived ones included, since the engine keeps their codes unique too).
// Codes are compared as text, as the engine compares them: "04500" does not hold 4500.

export interface CodeRange {
  first: number;
  last: number;
}

/** The first code of the range, every `step`th number, that no account holds; null when all are taken. */
export function firstFreeCode(range: CodeRange, accounts: readonly { code: string }[], step = 1): string | null {
  const used = new Set(accounts.map((account) => account.code));
  for (let code = range.first; code <= range.last; code += step) {
    if (!used.has(String(code))) return String(code);
  }
  return null;
}
