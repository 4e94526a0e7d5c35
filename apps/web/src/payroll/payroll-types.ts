// The engine's payroll records as the screens read them. Pay figures may be left out
// or zeroed by the reply's redaction for a member without the grant: the screens show
// what the reply gives.

export type PayFrequency = "monthly" | "weekly" | "daily" | "adHoc";
export type EmploymentType = "permanent" | "contract" | "casual";

export type PaymentMethod =
  | { kind: "cash" }
  | { kind: "mpesa"; number: string }
  | { kind: "bank"; bank: string; branch: string; account: string; accountName: string | null };

export interface PayItemDefinition {
  id: string;
  name: string;
  kind: "earning" | "deduction";
  treatment: "ordinary" | "advance" | "insurance" | "loan" | "pension" | "sacco";
  taxable: boolean;
  pensionable: boolean;
  shif?: boolean | null;
  ahl?: boolean | null;
  accountId?: string | null;
  active: boolean;
}

export interface PayrollItem {
  definition: PayItemDefinition;
  rate: number;
  unitsMilli: number;
}

/** The pay record of an employee; members the screens do not edit ride along unchanged. */
export interface EmployeeInput {
  [key: string]: unknown;
  id: string | null;
  name: string;
  kraPin: string | null;
  identityNumber: string | null;
  nssfNumber: string | null;
  shaNumber: string | null;
  phone: string | null;
  email: string | null;
  paymentMethod: PaymentMethod;
  employmentType: EmploymentType;
  frequency: PayFrequency;
  startDate: string;
  endDate: string | null;
  jobTitle: string | null;
  resident: boolean;
  disabilityExemption: boolean;
  basicPay: number;
  recurringItems: PayrollItem[];
  active: boolean;
}

export interface Employee {
  id: string;
  data: EmployeeInput;
  warnings: string[];
}

export interface PayrollTotals {
  gross: number;
  paye: number;
  nssf: number;
  shif: number;
  housing: number;
  nita: number;
  voluntary: number;
  net: number;
  employerCosts: number;
}

export interface PayrollOverride {
  figure: PayrollFigure;
  amount: number;
  reason: string;
}

export interface PayrollLineInput {
  basicPay: number;
  basicUnitsMilli: number | null;
  items: PayrollItem[];
  overrides: PayrollOverride[];
  hrNote: string | null;
}

export interface KePayrollResult {
  gross: number;
  nssf: { tierI: number; tierII: number; employee: number; employer: number };
  shif: number;
  ahl: { employee: number; employer: number };
  pension: { paid: number; deductible: number };
  taxablePay: number;
  taxBeforeRelief: number;
  personalRelief: number;
  insuranceRelief: number;
  paye: number;
  totalDeductions: number;
  netPay: number;
  employer: { nssf: number; ahl: number; nita: number; total: number };
  employerCost: number;
}

export interface PayrollLine {
  id: string;
  runId: string;
  employee: Employee;
  input: PayrollLineInput;
  basicAmount: number;
  itemAmounts: number[];
  calculated: KePayrollResult;
  result: KePayrollResult;
  voluntaryDeductions: number;
  warnings: string[];
  hrSnapshot: { fingerprint: string; generated: PayrollLineInput } | null;
}

export interface PayrollWarning {
  code: string;
  text: string;
  law: string | null;
  overridable: boolean;
}

export type RunStatus = "draft" | "approved" | "paid";

export interface PayrollRun {
  id: string;
  period: string;
  frequency: PayFrequency;
  payDate: string;
  kind: "regular" | "oneOff";
  status: RunStatus;
  totals: PayrollTotals;
  entryId: string | null;
  periodStart: string;
  periodEnd: string;
  label: string;
  postingDate: string;
  preparedBy: string | null;
  preparedAt: string | null;
  approvedBy: string | null;
  approvedAt: string | null;
  reversalEntryId: string | null;
  copiedFrom: string | null;
  dueDate: string;
  lines: PayrollLine[];
  loanShortfalls: { accountId: string; accountName: string; deducted: number; balance: number; shortfall: number }[];
  hrWarnings: PayrollWarning[];
}

export interface PayrollSettings {
  approvalRequired: boolean;
  mappings: Record<string, string>;
  weeklyPeriods: number;
  dailyPeriods: number;
  shortRunBasis: "perPeriod" | "monthToDate";
  postOn: "payDate" | "periodEnd";
}

/** The 14 statutory figures a line may override, in the engine's order. */
export const PAYROLL_FIGURES = [
  "ownerOccupiedInterest",
  "paye",
  "nssfTierI",
  "nssfTierII",
  "nssfEmployee",
  "nssfEmployer",
  "shif",
  "housingEmployee",
  "housingEmployer",
  "nita",
  "taxablePay",
  "personalRelief",
  "insuranceRelief",
  "pensionDeductible",
] as const;
export type PayrollFigure = (typeof PAYROLL_FIGURES)[number];

/** What a recorded run still owes one payee: an employee's net pay, a statutory liability or a deduction account. */
export interface PayrollBalance {
  employeeId: string | null;
  liability: string | null;
  accountId: string | null;
  label: string;
  total: number;
  paid: number;
  outstanding: number;
}

export interface PayrollPayment {
  id: string;
  input: {
    runId: string;
    employeeId: string | null;
    liability: string | null;
    accountId: string | null;
    amount: number;
    moneyAccountId: string;
    date: string;
    note: string | null;
  };
  entryId: string;
  reversalEntryId: string | null;
}

/** A file the engine made from a recorded run: its name, its CSV and what it left out. */
export interface PayrollFile {
  filename: string;
  mimeType: string;
  csv: string;
  rowCount: number;
  warnings: { code: string; employeeId: string | null; employeeName: string | null; field: string | null; message: string }[];
  reconciliation: { fileTotal: number; runTotal: number; excludedTotal: number };
}

export interface Payslip {
  businessName: string;
  businessPin: string | null;
  period: string;
  label: string;
  payDate: string;
  status: RunStatus;
  reversed: boolean;
  line: PayrollLine;
  ytd: PayrollTotals;
  paymentMethod: string;
  /** The payslip's paper as the engine prints every payslip, line by line ("" parts its blocks). */
  printed: string[];
}

/** A page of a run's payslips, and how many employees the whole run pays. */
export interface RunPayslips {
  payslips: Payslip[];
  employees: number;
}

export const P9_AMOUNTS = [
  "basic",
  "benefits",
  "gross",
  "nssf",
  "ownerOccupiedInterest",
  "retirementContribution",
  "retirementDeductible",
  "shif",
  "housingLevy",
  "chargeablePay",
  "taxCharged",
  "personalRelief",
  "insuranceRelief",
  "paye",
] as const;
export type P9Amounts = Record<(typeof P9_AMOUNTS)[number], number>;

export interface P9Card {
  employeeId: string;
  name: string;
  kraPin: string | null;
  businessName: string;
  businessPin: string | null;
  months: { month: number; runIds: string[]; amounts: P9Amounts }[];
  totals: P9Amounts;
}

export interface PayrollP9 {
  year: number;
  employees: P9Card[];
  totals: P9Amounts;
  file: PayrollFile;
}

export interface AdvanceBalance {
  employeeId: string;
  name: string;
  advanced: number;
  recovered: number;
  balance: number;
  recoverPerRun: number | null;
  advances: { id: string; input: { employeeId: string; amount: number; moneyAccountId: string; date: string; recoverPerRun: number; note: string }; entryId: string; reversalEntryId: string | null }[];
}
