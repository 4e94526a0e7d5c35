// The rows of the group report tables: debit and credit from signed amounts,
// each company's column, and the lines of each elimination with their names.
import type { Consolidation, ConsolidatedLine, Elimination } from "../group-types";

export const REPORT_VIEWS = ["profit", "worth", "cash", "trial", "eliminations"] as const;
export type ReportView = (typeof REPORT_VIEWS)[number];

/** Debit positive: a signed amount as its debit and credit columns. */
export function debitCredit(signed: number): { debit: number; credit: number } {
  return signed >= 0 ? { debit: signed, credit: 0 } : { debit: 0, credit: -signed };
}

/** A line's amount for one company, 0 where it has none. */
export function entityAmount(line: Pick<ConsolidatedLine, "entities">, entityId: string): number {
  return line.entities.find((entry) => entry.entityId === entityId)?.signed ?? 0;
}

export interface EliminationRow {
  code: string;
  name: string;
  debit: number;
  credit: number;
}

/** Every code the report names, with the name it gives it. */
export function codeNames(consolidation: Pick<Consolidation, "trialBalance">): Map<string, string> {
  return new Map(consolidation.trialBalance.rows.map((row) => [row.code, row.name]));
}

/** One row per line of an elimination, named by the report's own lines where it has them. */
export function eliminationRows(elimination: Pick<Elimination, "lines">, names: ReadonlyMap<string, string>): EliminationRow[] {
  return elimination.lines.map((line) => ({ code: line.code, name: names.get(line.code) ?? line.code, ...debitCredit(line.signed) }));
}

/** Lines of an elimination add up to nothing; a row that does not is shown as it is. */
export function eliminationTotals(rows: readonly EliminationRow[]): { debit: number; credit: number } {
  return rows.reduce((sum, row) => ({ debit: sum.debit + row.debit, credit: sum.credit + row.credit }), { debit: 0, credit: 0 });
}

/** The group chart's codes are shown; the engine's own codes (with "~") carry only their name. */
export function shownCode(code: string): string {
  return code.includes("~") ? "" : code;
}
