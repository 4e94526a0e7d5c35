// What the hire form works out before asking the engine: the new person's whole record
// and first contract from what was typed, with the checks that would keep the record
// from reading at all. The record's own rules (names, e-mails, limits) are the engine's.
import type { ContractInput, ContractKind, EmployeeInput, EmploymentType, HireInput, PayFrequency, RelatedPerson } from "../people-types";
import { WORDS } from "../people-words";
import { checkDependants, customFieldsOf, dependantsOf, kinOf, optionalTexts, orNull, type CustomFieldRow, type DependantRow } from "../record-parts";

export { blankCustomField, blankDependant, blankKin } from "../record-parts";

export interface HireForm {
  name: string;
  surname: string;
  otherNames: string;
  dateOfBirth: string;
  sex: string;
  maritalStatus: string;
  nationality: string;
  identityNumber: string;
  kraPin: string;
  nssfNumber: string;
  shaNumber: string;
  personalPhone: string;
  personalEmail: string;
  workEmail: string;
  workPhone: string;
  workPhoneInDirectory: boolean;
  address: string;
  jobTitle: string;
  staffNumber: string;
  startDate: string;
  contractKind: ContractKind;
  contractEnd: string;
  probationMonths: string;
  noticeDays: string;
  usualPlaceOfWork: string;
  weeklyHours: string;
  frequency: PayFrequency;
  basicPay: number | null;
  resident: boolean;
  /** Overtime is paid to this person: a claim of theirs needs no note for it. */
  overtimeEligible: boolean;
  disabilityExemption: boolean;
  method: "mpesa" | "bank" | "cash";
  mpesaNumber: string;
  bank: string;
  bankBranch: string;
  bankAccount: string;
  accountName: string;
  nextOfKin: RelatedPerson[];
  dependants: DependantRow[];
  customFields: CustomFieldRow[];
}

export function blankHireForm(today: string): HireForm {
  return {
    name: "",
    surname: "",
    otherNames: "",
    dateOfBirth: "",
    sex: "",
    maritalStatus: "",
    nationality: "",
    identityNumber: "",
    kraPin: "",
    nssfNumber: "",
    shaNumber: "",
    personalPhone: "",
    personalEmail: "",
    workEmail: "",
    workPhone: "",
    workPhoneInDirectory: false,
    address: "",
    jobTitle: "",
    staffNumber: "",
    startDate: today,
    contractKind: "permanent",
    contractEnd: "",
    probationMonths: "",
    noticeDays: "",
    usualPlaceOfWork: "",
    weeklyHours: "",
    frequency: "monthly",
    basicPay: null,
    resident: true,
    overtimeEligible: false,
    disabilityExemption: false,
    method: "mpesa",
    mpesaNumber: "",
    bank: "",
    bankBranch: "",
    bankAccount: "",
    accountName: "",
    nextOfKin: [],
    dependants: [],
    customFields: [],
  };
}

const WHOLE = /^\d{1,9}$/;

/** A whole number typed in a text box, or null when it was left empty. */
function whole(text: string): number | null {
  const trimmed = text.trim();
  return trimmed === "" ? null : Number(trimmed);
}

/** The fields that would keep the record from reading, by the form's names. */
export function checkHireForm(form: HireForm): Record<string, string> {
  const errors: Record<string, string> = {};
  if (!form.startDate) errors.startDate = WORDS.startRequired;
  if (form.basicPay === null) errors.basicPay = WORDS.basicRequired;
  for (const key of ["probationMonths", "noticeDays", "weeklyHours"] as const) {
    if (form[key].trim() !== "" && !WHOLE.test(form[key].trim())) errors[key] = WORDS.wholeNumber;
  }
  return { ...errors, ...checkDependants(form.dependants, WORDS.dateRequired) };
}

// The engine's refusals of a record or its first contract that name one field of the
// form, by the sentence each check words it with. One that could be about several fields
// (an e-mail address) stays the form's.
const REFUSAL_FIELDS: readonly [string, keyof HireForm][] = [
  ["Enter the employee's name", "name"],
  ["Enter a non-negative amount", "basicPay"],
  ["Staff numbers can be at most 30 characters", "staffNumber"],
  ["Staff number ", "staffNumber"],
  ["Date of birth must be before the start date", "dateOfBirth"],
  ["Weekly hours must be from 1 to 168", "weeklyHours"],
  ["Probation is at most 12 months", "probationMonths"],
  ["Notice is at most 365 days", "noticeDays"],
  ["The end date must be on or after the start date", "contractEnd"],
];

/** The form's field an engine refusal of the hire is about, or null when it is the form's. */
export function hireRefusalField(message: string): keyof HireForm | null {
  return REFUSAL_FIELDS.find(([start]) => message.startsWith(start))?.[1] ?? null;
}

function employmentTypeOf(kind: ContractKind): EmploymentType {
  if (kind === "fixed_term") return "contract";
  if (kind === "casual") return "casual";
  return "permanent";
}

function paymentMethodOf(form: HireForm): EmployeeInput["paymentMethod"] {
  if (form.method === "mpesa") return { kind: "mpesa", number: form.mpesaNumber.trim() };
  if (form.method === "bank") return { kind: "bank", bank: form.bank.trim(), branch: form.bankBranch.trim(), account: form.bankAccount.trim(), accountName: orNull(form.accountName) };
  return { kind: "cash" };
}

/** Whole years between a birthday and a day, both YYYY-MM-DD. */
export function ageOn(dateOfBirth: string, day: string): number {
  const years = Number(day.slice(0, 4)) - Number(dateOfBirth.slice(0, 4));
  return day.slice(5) < dateOfBirth.slice(5) ? years - 1 : years;
}

export function employeeOf(form: HireForm): EmployeeInput {
  const record: EmployeeInput = {
    ...optionalTexts(form, ["staffNumber", "sex", "maritalStatus", "nationality", "personalPhone", "personalEmail", "workEmail", "workPhone", "address", "usualPlaceOfWork"]),
    ...(form.dateOfBirth ? { dateOfBirth: form.dateOfBirth } : {}),
    ...(form.workPhoneInDirectory ? { workPhoneInDirectory: true } : {}),
    ...(form.nextOfKin.length > 0 ? { nextOfKin: kinOf(form.nextOfKin) } : {}),
    ...(form.dependants.length > 0 ? { dependants: dependantsOf(form.dependants) } : {}),
    ...(whole(form.weeklyHours) !== null ? { weeklyHours: whole(form.weeklyHours) } : {}),
    ...(form.contractEnd ? { contractEnd: form.contractEnd } : {}),
    dims: {},
    id: null,
    name: form.name.trim(),
    surname: orNull(form.surname),
    otherNames: orNull(form.otherNames),
    kraPin: orNull(form.kraPin),
    identityNumber: orNull(form.identityNumber),
    nssfNumber: orNull(form.nssfNumber),
    shaNumber: orNull(form.shaNumber),
    phone: orNull(form.personalPhone),
    email: null,
    paymentMethod: paymentMethodOf(form),
    employmentType: employmentTypeOf(form.contractKind),
    frequency: form.frequency,
    startDate: form.startDate,
    endDate: null,
    jobTitle: orNull(form.jobTitle),
    resident: form.resident,
    overtimeEligible: form.overtimeEligible,
    disabilityExemption: form.disabilityExemption,
    disabilityExpiry: null,
    basicPay: form.basicPay ?? 0,
    recurringItems: [],
    customFields: customFieldsOf(form.customFields),
    active: true,
  };
  return record;
}

export interface Employer {
  name: string;
  postalAddress: string;
}

/** The first contract, its written particulars filled from the record. */
export function contractOf(form: HireForm, employer: Employer): ContractInput {
  const probation = whole(form.probationMonths);
  const hours = whole(form.weeklyHours);
  return {
    id: null,
    employeeId: "",
    kind: form.contractKind,
    startDate: form.startDate,
    endDate: form.contractEnd || null,
    probationMonths: probation,
    noticeDays: whole(form.noticeDays),
    particulars: {
      employerName: employer.name,
      employerPostalAddress: employer.postalAddress,
      employeeName: form.name.trim(),
      age: form.dateOfBirth && form.startDate ? ageOn(form.dateOfBirth, form.startDate) : null,
      permanentAddress: form.address.trim(),
      sex: orNull(form.sex),
      jobDescription: form.jobTitle.trim(),
      startDate: form.startDate,
      continuousServiceFrom: form.startDate,
      duration: form.contractEnd ? WORDS.durationUntil(form.contractEnd) : WORDS.durationPermanent,
      placeOfWork: form.usualPlaceOfWork.trim(),
      hoursOfWork: hours === null ? "" : WORDS.hoursPerWeek(hours),
      remuneration: form.basicPay ?? 0,
      paymentInterval: WORDS.frequencies[form.frequency],
      leaveTerms: "",
      sicknessTerms: "",
      pensionTerms: "",
      noticeTerms: "",
      collectiveAgreements: [],
      overseasTerms: null,
      writtenProbationClause: probation ? `Probation of ${probation} months from ${form.startDate}.` : null,
    },
  };
}

export function hireInput(form: HireForm, employer: Employer): HireInput {
  return { employee: employeeOf(form), contract: contractOf(form, employer) };
}
