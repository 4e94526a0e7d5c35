// What the people reports screen asks the engine and how it shows the answers: the
// period and branch as the report query, turnover as a percentage, and staff cost
// with the total the screen adds itself.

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
  total: number;
}

/** Each row with its total, and the sums over every row. */
export function staffCostLines(rows: StaffCostRow[]): { lines: StaffCostLine[]; gross: number; employerCost: number; total: number } {
  const lines = rows.map((row) => ({ ...row, total: row.gross + row.employerCost }));
  const gross = lines.reduce((sum, line) => sum + line.gross, 0);
  const employerCost = lines.reduce((sum, line) => sum + line.employerCost, 0);
  return { lines, gross, employerCost, total: gross + employerCost };
}

export function registerFileName(day: string): string {
  return `employee-register-${day}.csv`;
}
