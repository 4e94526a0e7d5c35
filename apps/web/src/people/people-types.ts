// The engine's people records as the screens read them: the directory row, the profile
// with each field shown, partly masked or hidden, the dated events, the documents and
// the HR settings. What a reply leaves out for the caller's grants stays out here too.

export type PaymentMethod =
  | { kind: "cash" }
  | { kind: "mpesa"; number: string }
  | { kind: "bank"; bank: string; branch: string; account: string; accountName: string | null };

export type EmploymentType = "permanent" | "contract" | "casual";
export type PayFrequency = "monthly" | "weekly" | "daily" | "adHoc";
export type Beneficiary = "medical" | "group_life" | "nssf_nominee";

export interface Dims {
  branch?: string;
  department?: string;
  project?: string;
}

export interface RelatedPerson {
  name: string;
  relationship: string;
  phone: string;
}

export interface Dependant {
  name: string;
  relationship: string;
  dateOfBirth: string;
  beneficiaryFor: Beneficiary[];
}

export interface PayrollItem {
  definition: { id: string; name: string; [key: string]: unknown };
  rate: number;
  unitsMilli: number;
}

/** The employee record; members the screens do not edit ride along unchanged. */
export interface EmployeeInput {
  [key: string]: unknown;
  id: string | null;
  name: string;
  paymentMethod: PaymentMethod;
  employmentType: EmploymentType;
  frequency: PayFrequency;
  startDate: string;
  resident: boolean;
  disabilityExemption: boolean;
  basicPay: number;
  recurringItems: PayrollItem[];
  customFields: Record<string, string>;
  active: boolean;
}

export type ContractKind = "permanent" | "fixed_term" | "casual" | "part_time" | "intern" | "apprentice" | "probationary";

export interface ContractParticulars {
  employerName: string;
  employerPostalAddress: string;
  employeeName: string;
  age: number | null;
  permanentAddress: string;
  sex: string | null;
  jobDescription: string;
  startDate: string;
  continuousServiceFrom: string;
  duration: string;
  placeOfWork: string;
  hoursOfWork: string;
  remuneration: number;
  paymentInterval: string;
  leaveTerms: string;
  sicknessTerms: string;
  pensionTerms: string;
  noticeTerms: string;
  collectiveAgreements: string[];
  overseasTerms: string | null;
  writtenProbationClause: string | null;
}

export interface ContractInput {
  id: string | null;
  employeeId: string;
  kind: ContractKind;
  startDate: string;
  endDate: string | null;
  probationMonths: number | null;
  noticeDays: number | null;
  particulars: ContractParticulars;
}

export interface HireInput {
  employee: EmployeeInput;
  contract: ContractInput;
}

export interface Warning {
  code: string;
  text: string;
  law?: string | null;
  overridable?: boolean;
}

export interface DirectoryEmployee {
  id: string;
  name: string;
  staffNumber: string | null;
  jobTitle: string | null;
  dims: Dims;
  managerId: string | null;
  active: boolean;
  workEmail: string | null;
  workPhone: string | null;
  startDate: string;
}

/** A field as it reaches the viewer: in full, partly masked or not at all. */
export type Masked<T = unknown> = { kind: "value"; value: T } | { kind: "partial"; value: string } | { kind: "hidden" };

export interface PayState {
  basicPay: number;
  recurringItems: PayrollItem[];
  overtimeEligible?: boolean | null;
  [key: string]: unknown;
}

export interface EmployeeAsOf {
  employeeId: string;
  asOf: string;
  spellStart?: string | null;
  continuousServiceFrom?: string | null;
  job?: { title?: string | null; employmentType?: string | null; contractEnd?: string | null; usualPlaceOfWork?: string | null };
  pay: Masked<PayState>;
  dims?: Dims;
  managerId?: string | null;
  status: string;
  pending?: { id: string; kind: string; effectiveDate: string; description: string }[];
  warnings?: Warning[];
}

export interface EmployeeProfile {
  directory: DirectoryEmployee;
  state: EmployeeAsOf;
  fields: Record<string, Masked>;
  userId: string | null;
  /** Where the invitation nobody has taken up went; shown only to those who manage the team. */
  invitedEmail: string | null;
  warnings: Warning[];
}

export type EventKind =
  | "hire"
  | "probation_confirm"
  | "probation_extend"
  | "job"
  | "pay"
  | "transfer"
  | "manager"
  | "contract"
  | "status"
  | "exit"
  | "rehire"
  | "reversal";

export interface EmployeeEvent {
  id: string;
  input: { employeeId: string; kind: EventKind; effectiveDate: string; data: Record<string, unknown>; note: string };
  reversesId: string | null;
  approvalId: string | null;
  actorId: string | null;
  actorName: string | null;
  createdAt: string;
  pendingApproval: boolean;
  warnings: Warning[];
}

export interface EmployeeDocument {
  id: string;
  input: { id: string | null; employeeId: string; kind: string; title: string; attachmentId: string; fieldClass: string; expiresOn: string | null };
  employeeVisible: boolean;
  archived: boolean;
  createdAt: string;
}

export interface EmployeeImportResult {
  employees: { id: string; data: EmployeeInput; warnings: unknown[] }[];
  errors: { row: number; code: string; message: string }[];
}

export type DayBasis = "working_days_in_month" | "calendar_days_in_month" | "divisor";
export type LeavePayBasis = "working_days_per_year" | "divisor";
export type SeveranceBasis = "basic" | "basic_plus_housing" | "gross";

export interface PackOverride {
  field: string;
  value: unknown;
  note: string;
}

export interface HrSettings {
  workPattern: number[];
  weeklyHoursMilli: number;
  leaveYear: string;
  dayRateDivisor: number;
  deductionDayBasis: DayBasis;
  leavePayBasis: LeavePayBasis;
  severanceBasis: SeveranceBasis;
  accrualPauseAfterDays: number;
  retirementAge: number;
  approvalEscalationDays: number;
  anniversariesOnHome: boolean;
  retentionYears: number;
  privacyNoticePolicyId: string | null;
  packOverrides: PackOverride[];
}
