// An exit as the engine hands it back: the terms as entered, the notice that applies, its
// standing, the final dues frozen at submission, what the leaver must clear, the final
// pay run and the certificate's issue. What the caller may not see is already left out.
import type { Dims, PayrollItem, Warning } from "../people-types";

export type ExitReason =
  | "resignation"
  | "termination"
  | "summary_dismissal"
  | "redundancy"
  | "contract_end"
  | "probation_end"
  | "poor_performance"
  | "incapacity"
  | "retirement"
  | "death"
  | "abandonment"
  | "mutual";
export type NoticeMode = "worked" | "paid_in_lieu" | "waived" | "recovered_from_employee" | "none";
export type ExitStatus = "draft" | "submitted" | "approved" | "settled" | "cancelled";

export interface Override {
  field: string;
  value: unknown;
  note: string;
}

export interface ProcedureRecord {
  reasonGiven: boolean;
  language: string | null;
  hearingOn: string | null;
  representativeAllowed: boolean;
  unionNotifiedOn: string | null;
  labourOfficerNotifiedOn: string | null;
  employeeNotifiedOn: string | null;
  selectionBasis: string | null;
  contactAttempts: string[];
  showCauseOn: string | null;
  performanceWarningOn: string | null;
  improvementPeriod: string | null;
  medicalReportOnFile: boolean;
  alternativesConsidered: string | null;
  recoveryContractClause: string | null;
  writtenConsentAttachmentId: string | null;
  overrides: Override[];
}

export type Payee = { kind: "employee" } | { kind: "estate"; representative: string; documents: string[] };

export interface ExitInput {
  employeeId: string;
  reason: ExitReason;
  noticeGivenOn: string | null;
  lastDay: string;
  noticeMode: NoticeMode;
  procedure: ProcedureRecord;
  payee: Payee | null;
  overrides: Override[];
}

export interface ClearanceItem {
  id: string;
  title: string;
  source: string;
  status: "open" | "done";
  amount: number | null;
  note: string;
}

export interface DuesLine {
  amount: number;
  item: string;
  taxable: boolean;
  nssf: boolean;
  shif: boolean;
  ahl: boolean;
  verified: boolean;
  spreading: boolean;
  explanation: string;
}

export interface Recovery {
  source: string;
  amount: number;
  note: string;
  consentOnFile: boolean;
}

export interface DuesBasis {
  statutoryDayRate: number;
  statutoryDayRateBasis: string;
  leaveDayRate: number;
  leaveDayRateBasis: string;
  workingDaysPerYear: number;
  workPattern: number[];
  spellStart: string;
  continuousServiceFrom: string;
  packVersion: string;
}

export interface FinalDues {
  basis: DuesBasis;
  salaryToLastDay: DuesLine;
  leaveDaysMilli: number;
  leavePay: DuesLine;
  noticeDays: number;
  noticePay: DuesLine;
  severance: DuesLine;
  servicePay: DuesLine;
  overtimeDue: DuesLine;
  reimbursementsDue: DuesLine;
  recoveries: Recovery[];
  gross: number;
  deductionsCapWarning: Warning | null;
  payee: Payee;
  overrides: Override[];
  warnings: Warning[];
  netBeforeTax: number;
  sourceItems: PayrollItem[];
}

export interface Exit {
  id: string;
  input: ExitInput;
  noticeDays: number;
  status: ExitStatus;
  dues: FinalDues | null;
  clearance: ClearanceItem[];
  payrollRunId: string | null;
  certificateIssuedOn: string | null;
  dims: Dims;
  warnings: Warning[];
  /** Who saw the changed dues' figures, and when, while they stand; null when nobody has or they changed since. */
  duesChangeSeen: DuesChangeSeen | null;
}

export interface DuesChangeSeen {
  by: string;
  on: string;
  gross: number;
  netBeforeTax: number;
}

export interface ExitDefaults {
  warnings: Warning[];
}

export interface HrFile {
  name: string;
  mime: string;
  bytes: number[];
}

export interface SettlementFiles {
  payslip: HrFile;
  p9: HrFile;
  deliveryQueued: boolean;
}

export interface SettleExitResult {
  exit: Exit;
  payrollRunId: string;
  supplementary: boolean;
  files: SettlementFiles | null;
}

export interface CertificateJob {
  title: string;
  from: string;
  to: string;
}

export interface CertificateData {
  employerName: string;
  employerPostalAddress: string;
  employeeName: string;
  startDate: string;
  jobs: CertificateJob[];
  usualPlaceOfWork: string;
  endDate: string;
  wages: number | null;
  required: boolean;
  note: string | null;
}
