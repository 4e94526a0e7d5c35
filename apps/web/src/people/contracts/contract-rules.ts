// The contract form and what each version offers: a draft's terms and particulars as
// typed text and back, the checks the engine would refuse with, put at their fields,
// and the steps a version's status allows (a draft is edited and issued, an issued or
// signed version is marked signed, every version prints).
import type { ContractInput, ContractKind, ContractParticulars } from "../people-types";
import type { EmployeeContract } from "./contract-types";
import { CONTRACT_WORDS as WORDS } from "./contract-words";

type TextParticular = Exclude<keyof ContractParticulars, "age" | "remuneration" | "collectiveAgreements" | "sex" | "overseasTerms" | "writtenProbationClause">;

export interface ContractForm extends Record<TextParticular, string> {
  kind: ContractKind;
  endDate: string;
  probationMonths: string;
  noticeDays: string;
  age: string;
  sex: string;
  remuneration: number | null;
  collectiveAgreements: string;
  overseasTerms: string;
  writtenProbationClause: string;
}

export interface ContractDefaults {
  today: string;
  employeeName: string;
  employerName: string;
  employerPostalAddress: string;
}

const WHOLE = /^\d{1,9}$/;
const MAX_AGREEMENTS = 20;

const text = (value: string | null | undefined) => value ?? "";
const count = (value: number | null | undefined) => (value === null || value === undefined ? "" : String(value));
const whole = (value: string): number | null => (value.trim() === "" ? null : Number(value.trim()));
const orNull = (value: string): string | null => (value.trim() ? value.trim() : null);

export function blankContractForm(defaults: ContractDefaults): ContractForm {
  return {
    kind: "permanent",
    startDate: defaults.today,
    endDate: "",
    probationMonths: "",
    noticeDays: "",
    employerName: defaults.employerName,
    employerPostalAddress: defaults.employerPostalAddress,
    employeeName: defaults.employeeName,
    age: "",
    permanentAddress: "",
    sex: "",
    jobDescription: "",
    continuousServiceFrom: defaults.today,
    duration: "",
    placeOfWork: "",
    hoursOfWork: "",
    remuneration: 0,
    paymentInterval: "",
    leaveTerms: "",
    sicknessTerms: "",
    pensionTerms: "",
    noticeTerms: "",
    collectiveAgreements: "",
    overseasTerms: "",
    writtenProbationClause: "",
  };
}

/** A version's terms as the form shows them: to edit a draft, or as the start of the next version. */
export function contractFormOf(contract: EmployeeContract): ContractForm {
  const { input } = contract;
  const p = input.particulars;
  return {
    kind: input.kind,
    startDate: input.startDate,
    endDate: text(input.endDate),
    probationMonths: count(input.probationMonths),
    noticeDays: count(input.noticeDays),
    employerName: p.employerName,
    employerPostalAddress: p.employerPostalAddress,
    employeeName: p.employeeName,
    age: count(p.age),
    permanentAddress: p.permanentAddress,
    sex: text(p.sex),
    jobDescription: p.jobDescription,
    continuousServiceFrom: p.continuousServiceFrom,
    duration: p.duration,
    placeOfWork: p.placeOfWork,
    hoursOfWork: p.hoursOfWork,
    remuneration: p.remuneration,
    paymentInterval: p.paymentInterval,
    leaveTerms: p.leaveTerms,
    sicknessTerms: p.sicknessTerms,
    pensionTerms: p.pensionTerms,
    noticeTerms: p.noticeTerms,
    collectiveAgreements: p.collectiveAgreements.join("\n"),
    overseasTerms: text(p.overseasTerms),
    writtenProbationClause: text(p.writtenProbationClause),
  };
}

const agreementsOf = (lines: string) =>
  lines
    .split("\n")
    .map((line) => line.trim())
    .filter(Boolean);

/** The input saveContract reads: the contract's start is the particulars' start too. */
export function contractInputOf(form: ContractForm, employeeId: string, id: string | null): ContractInput {
  return {
    id,
    employeeId,
    kind: form.kind,
    startDate: form.startDate,
    endDate: form.endDate || null,
    probationMonths: whole(form.probationMonths),
    noticeDays: whole(form.noticeDays),
    particulars: {
      employerName: form.employerName.trim(),
      employerPostalAddress: form.employerPostalAddress.trim(),
      employeeName: form.employeeName.trim(),
      age: whole(form.age),
      permanentAddress: form.permanentAddress.trim(),
      sex: orNull(form.sex),
      jobDescription: form.jobDescription.trim(),
      startDate: form.startDate,
      continuousServiceFrom: form.continuousServiceFrom || form.startDate,
      duration: form.duration.trim(),
      placeOfWork: form.placeOfWork.trim(),
      hoursOfWork: form.hoursOfWork.trim(),
      remuneration: form.remuneration ?? 0,
      paymentInterval: form.paymentInterval.trim(),
      leaveTerms: form.leaveTerms.trim(),
      sicknessTerms: form.sicknessTerms.trim(),
      pensionTerms: form.pensionTerms.trim(),
      noticeTerms: form.noticeTerms.trim(),
      collectiveAgreements: agreementsOf(form.collectiveAgreements),
      overseasTerms: orNull(form.overseasTerms),
      writtenProbationClause: orNull(form.writtenProbationClause),
    },
  };
}

/** What the engine would refuse, at the field it is about. Missing particulars only warn. */
export function checkContractForm(form: ContractForm): Record<string, string> {
  const errors: Record<string, string> = {};
  if (!form.startDate) errors.startDate = WORDS.startRequired;
  for (const key of ["probationMonths", "noticeDays", "age"] as const) {
    if (form[key].trim() !== "" && !WHOLE.test(form[key].trim())) errors[key] = WORDS.wholeNumber;
  }
  if (!errors.probationMonths && (whole(form.probationMonths) ?? 0) > 12) errors.probationMonths = WORDS.probationTooLong;
  if (!errors.noticeDays && (whole(form.noticeDays) ?? 0) > 365) errors.noticeDays = WORDS.noticeTooLong;
  if (form.endDate && form.startDate && form.endDate < form.startDate) errors.endDate = WORDS.endBeforeStart;
  if (agreementsOf(form.collectiveAgreements).length > MAX_AGREEMENTS) errors.collectiveAgreements = WORDS.tooManyAgreements;
  return errors;
}

/** The form field an engine refusal is about, when it is about one. */
export function refusedField(message: string): string | null {
  const fields: Record<string, string> = {
    [WORDS.probationTooLong]: "probationMonths",
    [WORDS.noticeTooLong]: "noticeDays",
    [WORDS.endBeforeStart]: "endDate",
    [WORDS.tooManyAgreements]: "collectiveAgreements",
  };
  return fields[message] ?? null;
}

export interface ContractSteps {
  edit: boolean;
  issue: boolean;
  sign: boolean;
}

/** The steps a version's status allows; the caller's grants narrow them further. */
export function contractSteps(contract: EmployeeContract): ContractSteps {
  const live = contract.status === "issued" || contract.status === "signed";
  return { edit: contract.status === "draft", issue: contract.status === "draft", sign: live };
}

/** The version a new one starts from: the newest, whatever its status. */
export function newestContract(contracts: readonly EmployeeContract[]): EmployeeContract | null {
  return contracts.reduce<EmployeeContract | null>((newest, contract) => (!newest || contract.version > newest.version ? contract : newest), null);
}
