// What the payroll screens work out before asking the engine: an employee's record from
// the form, a line's input from its edits with the checks the engine would refuse, the
// figures a line may override, and the first month and pay date a new run offers.
import type {
  Employee,
  EmployeeInput,
  EmploymentType,
  KePayrollResult,
  PayFrequency,
  PaymentMethod,
  PayrollBalance,
  PayrollFigure,
  PayrollItem,
  PayrollLine,
  PayrollLineInput,
  PayrollOverride,
  PayrollRun,
} from "./payroll-types";
import { WORDS } from "./payroll-words";

// ---- employees ----------------------------------------------------------------------

export interface EmployeeForm {
  name: string;
  jobTitle: string;
  kraPin: string;
  identityNumber: string;
  nssfNumber: string;
  shaNumber: string;
  phone: string;
  email: string;
  employmentType: EmploymentType;
  frequency: PayFrequency;
  startDate: string;
  basicPay: number | null;
  method: PaymentMethod["kind"];
  mpesaNumber: string;
  bank: string;
  bankBranch: string;
  bankAccount: string;
  resident: boolean;
  disabilityExemption: boolean;
}

/** A new person's record: every member a save needs, with the usual Kenyan defaults. */
export function newEmployeeInput(startDate: string): EmployeeInput {
  return {
    dims: {},
    id: null,
    name: "",
    surname: null,
    otherNames: null,
    kraPin: null,
    identityNumber: null,
    nssfNumber: null,
    shaNumber: null,
    phone: null,
    email: null,
    paymentMethod: { kind: "mpesa", number: "" },
    employmentType: "permanent",
    frequency: "monthly",
    startDate,
    endDate: null,
    jobTitle: null,
    resident: true,
    disabilityExemption: false,
    disabilityExpiry: null,
    basicPay: 0,
    recurringItems: [],
    customFields: {},
    active: true,
  };
}

/**
 * The form of an employee. A number the reply withheld stays empty: it is not shown
 * and, left empty, is not sent back (the stored one stays).
 */
export function employeeForm(employee: Employee | null, today: string): EmployeeForm {
  const data = employee?.data ?? newEmployeeInput(today);
  const method = data.paymentMethod;
  return {
    name: data.name,
    jobTitle: data.jobTitle ?? "",
    kraPin: data.kraPin ?? "",
    identityNumber: data.identityNumber ?? "",
    nssfNumber: data.nssfNumber ?? "",
    shaNumber: data.shaNumber ?? "",
    phone: data.phone ?? "",
    email: data.email ?? "",
    employmentType: data.employmentType,
    frequency: data.frequency,
    startDate: data.startDate,
    basicPay: employee ? data.basicPay : null,
    method: method.kind,
    mpesaNumber: method.kind === "mpesa" ? method.number : "",
    bank: method.kind === "bank" ? method.bank : "",
    bankBranch: method.kind === "bank" ? method.branch : "",
    bankAccount: method.kind === "bank" ? method.account : "",
    resident: data.resident,
    disabilityExemption: data.disabilityExemption,
  };
}

export type EmployeeErrors = Partial<Record<keyof EmployeeForm, string>>;

/** What of the form does not read as a record; the save's own checks are the engine's. */
export function checkEmployeeForm(form: EmployeeForm): EmployeeErrors {
  const errors: EmployeeErrors = {};
  if (form.basicPay === null) errors.basicPay = WORDS.basicRequired;
  if (!form.startDate) errors.startDate = WORDS.dateRequired;
  return errors;
}

const text = (value: string, kept: string | null): string | null => (value.trim() ? value.trim() : kept);

/**
 * The record to save: the form's values over the stored record, so members the form does
 * not show (HR's particulars, recurring items, custom fields) are kept. A statutory number
 * or account the reply masked and the user left alone keeps the stored value, which the
 * save reads as unchanged.
 */
export function employeeInput(form: EmployeeForm, base: Employee | null): EmployeeInput {
  const data = base?.data ?? newEmployeeInput(form.startDate);
  const stored = data.paymentMethod;
  const method: PaymentMethod =
    form.method === "cash"
      ? { kind: "cash" }
      : form.method === "mpesa"
        ? { kind: "mpesa", number: form.mpesaNumber.trim() || (stored.kind === "mpesa" ? stored.number : "") }
        : {
            kind: "bank",
            bank: form.bank.trim(),
            branch: form.bankBranch.trim(),
            account: form.bankAccount.trim() || (stored.kind === "bank" ? stored.account : ""),
            accountName: stored.kind === "bank" ? stored.accountName : null,
          };
  return {
    ...data,
    id: base?.id ?? null,
    name: form.name.trim(),
    jobTitle: text(form.jobTitle, null),
    kraPin: text(form.kraPin, data.kraPin),
    identityNumber: text(form.identityNumber, data.identityNumber),
    nssfNumber: text(form.nssfNumber, data.nssfNumber),
    shaNumber: text(form.shaNumber, data.shaNumber),
    phone: text(form.phone, null),
    email: text(form.email, null),
    employmentType: form.employmentType,
    frequency: form.frequency,
    startDate: form.startDate,
    basicPay: form.basicPay ?? 0,
    paymentMethod: method,
    resident: form.resident,
    disabilityExemption: form.disabilityExemption,
  };
}

// ---- runs ---------------------------------------------------------------------------

/** The month a new run offers (this one) and its pay date (the month's last day). */
export function newRunDefaults(today: string): { period: string; payDate: string } {
  const period = today.slice(0, 7);
  return { period, payDate: monthEnd(period) };
}

export interface NewRunValues {
  period: string;
  payDate: string;
  kind: "regular" | "oneOff";
  frequency: "monthly" | "weekly" | "daily";
  periodStart: string;
  periodEnd: string;
}

/**
 * What a new run asks the engine for. A monthly run pays its month; a weekly or daily one
 * the days given (the engine counts back from the pay date for a day not given), filed
 * under the payroll month whatever month they fall in.
 */
export function newRunInput(values: NewRunValues) {
  const { period, payDate, kind, frequency } = values;
  const days = frequency === "monthly" ? {} : { ...(values.periodStart ? { periodStart: values.periodStart } : {}), ...(values.periodEnd ? { periodEnd: values.periodEnd } : {}) };
  return { period, frequency, payDate, kind, ...days };
}

export function monthEnd(period: string): string {
  const [year, month] = period.split("-").map(Number) as [number, number];
  const last = new Date(Date.UTC(year, month, 0)).getUTCDate();
  return `${period}-${String(last).padStart(2, "0")}`;
}

// ---- a line's edits -----------------------------------------------------------------

export interface OverrideEdit {
  figure: PayrollFigure | "";
  amount: number | null;
  reason: string;
}

export interface LineEdit {
  basicPay: number | null;
  /** Days or periods paid as typed; empty is one whole period. */
  units: string;
  items: PayrollItem[];
  overrides: OverrideEdit[];
  hrNote: string;
}

export function lineEdit(line: PayrollLine): LineEdit {
  const units = line.input.basicUnitsMilli;
  return {
    basicPay: line.input.basicPay,
    units: units === null ? "" : String(units / 1000),
    items: line.input.items,
    overrides: line.input.overrides.map((o) => ({ ...o })),
    hrNote: line.input.hrNote ?? "",
  };
}

/** Thousandths of a day or period from what was typed; null for empty, NaN for nonsense. */
export function unitsMilli(typed: string): number | null {
  const trimmed = typed.trim();
  if (!trimmed) return null;
  if (!/^\d+(\.\d{1,3})?$/.test(trimmed)) return Number.NaN;
  return Math.round(Number(trimmed) * 1000);
}

export type LineCheck = { input: PayrollLineInput; problems: string[] };

/**
 * The input to send, and what of the typing does not read as one. Whether the engine
 * takes it (a note for changed HR figures, a reason per override) is the engine's to say:
 * its preview and its save answer in its own sentences.
 */
export function checkLineEdit(edit: LineEdit): LineCheck {
  const problems: string[] = [];
  const milli = unitsMilli(edit.units);
  if (edit.basicPay === null) problems.push(WORDS.basicRequired);
  if (Number.isNaN(milli)) problems.push(WORDS.unitsUnread);
  const overrides: PayrollOverride[] = [];
  for (const typed of edit.overrides) {
    if (!typed.figure || typed.amount === null) {
      if (!problems.includes(WORDS.overrideUnread)) problems.push(WORDS.overrideUnread);
      continue;
    }
    overrides.push({ figure: typed.figure, amount: typed.amount, reason: typed.reason.trim() });
  }
  const input: PayrollLineInput = {
    basicPay: edit.basicPay ?? 0,
    basicUnitsMilli: milli === null || Number.isNaN(milli) ? null : milli,
    items: edit.items,
    overrides,
    hrNote: edit.hrNote.trim() ? edit.hrNote.trim() : null,
  };
  return { input, problems };
}

/** The figure as the calculation worked it out, beside which an override is typed. */
export function figureAmount(line: PayrollLine, figure: PayrollFigure): number | null {
  const r: KePayrollResult | undefined = line.calculated;
  if (!r) return null;
  const values: Record<PayrollFigure, number | undefined> = {
    ownerOccupiedInterest: undefined,
    paye: r.paye,
    nssfTierI: r.nssf?.tierI,
    nssfTierII: r.nssf?.tierII,
    nssfEmployee: r.nssf?.employee,
    nssfEmployer: r.nssf?.employer,
    shif: r.shif,
    housingEmployee: r.ahl?.employee,
    housingEmployer: r.ahl?.employer,
    nita: r.employer?.nita,
    taxablePay: r.taxablePay,
    personalRelief: r.personalRelief,
    insuranceRelief: r.insuranceRelief,
    pensionDeductible: r.pension?.deductible,
  };
  const value = values[figure];
  return typeof value === "number" ? value : null;
}

/** A money figure of a reply, or null where redaction left it out. */
export function shown(value: unknown): number | null {
  return typeof value === "number" && Number.isFinite(value) ? value : null;
}

// ---- paying a recorded run ----------------------------------------------------------

const METHOD_ROLES: Record<PaymentMethod["kind"], string> = { mpesa: "mobileMoney", bank: "bank", cash: "cash" };

/** The money account a payment to this payee is offered from: the one the employee's pay method uses, else the first. */
export function paidFromFor<A extends { id: string; role?: string | null }>(places: readonly A[], method: PaymentMethod | null): string {
  const role = method ? METHOD_ROLES[method.kind] : null;
  return (places.find((account) => account.role === role) ?? places[0])?.id ?? "";
}

/** A run's payment is dated no earlier than the day the run is in the books, or its pay date when that comes first. */
export function firstPaymentDay(run: Pick<PayrollRun, "postingDate" | "payDate">, today: string): string {
  const earliest = run.payDate < run.postingDate ? run.payDate : run.postingDate;
  return today < earliest ? earliest : today;
}

/** What a recorded run still owes, and to whom: the run's own "paid" means its net pay only. */
export function leftToPay(balances: readonly Pick<PayrollBalance, "label" | "outstanding">[]): { total: number; payees: string[] } {
  const owing = balances.filter((balance) => balance.outstanding > 0);
  return { total: owing.reduce((sum, balance) => sum + balance.outstanding, 0), payees: owing.map((balance) => balance.label) };
}
