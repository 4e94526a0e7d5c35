// What the people reports screen asks the engine and how it shows the answers: the
// period and branch as the report query, turnover as a percentage, and staff cost
// with the sums the screen adds itself.

export interface HrReportRow {
  period: string;
  dims: { branch?: string; department?: string; project?: string };
  headcount: number;
  joiners: number;
  leavers: number;
  turnoverBps: number;
}

export interface StaffCostRow {
  period: string;
  dims: { branch?: string; department?: string; project?: string };
  gross: number;
  employerCost: number;
}

export interface ReportChoice {
  from: string;
  to: string;
  /** A branch id, or "" for every branch. */
  branch: string;
}

export interface HrQuery {
  startDate: string;
  endDate: string;
  dims?: { branch: string };
}

export function reportQuery(choice: ReportChoice): HrQuery {
  const query: HrQuery = { startDate: choice.from, endDate: choice.to };
  if (choice.branch) query.dims = { branch: choice.branch };
  return query;
}

/** The first of today's month to today: what the screen opens on. */
export function monthToDate(today: string): ReportChoice {
  return { from: `${today.slice(0, 8)}01`, to: today, branch: "" };
}

/** 769 basis points as "7.69%". */
export function turnoverPercent(bps: number): string {
  return `${(bps / 100).toFixed(2)}%`;
}

export interface StaffCostLine extends StaffCostRow {
  /** What the employer pays on top of the gross: its NSSF, housing levy and training levy. */
  contributions: number;
}

/**
 * Each row with the employer's contributions, and the sums over every row. The engine's
 * employer cost is the whole cost of the pay, gross included, so the contributions are the
 * difference and the total is the employer cost itself.
 */
export function staffCostLines(rows: StaffCostRow[]): { lines: StaffCostLine[]; gross: number; contributions: number; total: number } {
  const lines = rows.map((row) => ({ ...row, contributions: row.employerCost - row.gross }));
  const sum = (pick: (line: StaffCostLine) => number) => lines.reduce((total, line) => total + pick(line), 0);
  return { lines, gross: sum((line) => line.gross), contributions: sum((line) => line.contributions), total: sum((line) => line.employerCost) };
}

export function registerFileName(day: string): string {
  return `employee-register-${day}.csv`;
}
