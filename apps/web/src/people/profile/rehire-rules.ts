// What "Rehire" sends: the new spell's values, as a hire sets them, on the rehire event
// of the same record. A job title, manager, contract end or probation end left out ends
// with the old spell; the pay is sent only by someone who may set it, and otherwise
// carries on from the last spell. The rules of a rehire (only after the last day) are
// the engine's.
import type { ContractKind, EmployeeProfile, Masked, PayFrequency } from "../people-types";
import { WORDS } from "../people-words";

export interface RehireForm {
  effectiveDate: string;
  jobTitle: string;
  employmentType: ContractKind;
  contractEnd: string;
  probationEnd: string;
  managerId: string;
  basicPay: number | null;
  frequency: PayFrequency;
  note: string;
}


function shown<T>(field: Masked | undefined, accepts: (value: unknown) => value is T): T | null {
  return field?.kind === "value" && accepts(field.value) ? field.value : null;
}

const isFrequency = (value: unknown): value is PayFrequency => typeof value === "string" && Object.hasOwn(WORDS.frequencies, value);
const isKind = (value: unknown): value is ContractKind => typeof value === "string" && Object.hasOwn(WORDS.contractKinds, value);

/** The form as the last spell left the person: the same job and pay, from today. */
export function rehireFormOf(profile: EmployeeProfile, today: string): RehireForm {
  const pay = profile.state.pay;
  return {
    effectiveDate: today,
    jobTitle: profile.state.job?.title ?? profile.directory.jobTitle ?? "",
    employmentType: isKind(profile.state.job?.employmentType) ? profile.state.job.employmentType : "permanent",
    contractEnd: "",
    probationEnd: "",
    managerId: "",
    basicPay: pay.kind === "value" ? pay.value.basicPay : null,
    frequency: shown(profile.fields.frequency, isFrequency) ?? "monthly",
    note: "",
  };
}

/** The rehire event's data: only what the new spell sets, the pay only when `setsPay`. */
export function rehireData(form: RehireForm, setsPay: boolean): Record<string, unknown> {
  const title = form.jobTitle.trim();
  return {
    ...(title ? { jobTitle: title } : {}),
    employmentType: form.employmentType,
    ...(form.managerId ? { managerId: form.managerId } : {}),
    ...(form.contractEnd ? { contractEnd: form.contractEnd } : {}),
    ...(form.probationEnd ? { probationEnd: form.probationEnd } : {}),
    ...(setsPay && form.basicPay !== null ? { basicPay: form.basicPay, frequency: form.frequency } : {}),
  };
}

// The engine's refusals of a rehire that name one of the form's fields.
const REFUSAL_FIELDS: readonly [string, keyof RehireForm][] = [
  ["Rehire is only for someone who has left", "effectiveDate"],
  ["Choose a date on or before", "effectiveDate"],
  ["Basic pay cannot be negative", "basicPay"],
];

export function rehireRefusalField(message: string): keyof RehireForm | null {
  return REFUSAL_FIELDS.find(([start]) => message.startsWith(start))?.[1] ?? null;
}
