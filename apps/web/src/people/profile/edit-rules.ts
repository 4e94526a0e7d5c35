// Editing a person's details: the record to save is the one the profile shows, with what
// the form offers replaced. Members the viewer sees masked go back masked and members kept
// from the viewer are left out, which the engine reads as "unchanged"; the members dated
// events keep go back as they stand, so only what was typed changes.
import { fieldClass } from "../field-classes";
import type { EmployeeInput, EmployeeProfile, Masked, PaymentMethod, RelatedPerson } from "../people-types";
import { WORDS } from "../people-words";
import { checkDependants, customFieldRows, customFieldsOf, dependantRows, dependantsOf, kinOf, orNull } from "../record-parts";
import type { RecordListsForm } from "../record-lists";

/** The texts the form offers, each where the viewer sees it, with its label and kind of box. */
export const EDIT_TEXTS = [
  ["surname", WORDS.surname, "text"],
  ["otherNames", WORDS.otherNames, "text"],
  ["dateOfBirth", WORDS.dateOfBirth, "date"],
  ["nationality", WORDS.nationality, "text"],
  ["sex", WORDS.sex, "text"],
  ["maritalStatus", WORDS.maritalStatus, "text"],
  ["personalPhone", WORDS.personalPhone, "tel"],
  ["personalEmail", WORDS.personalEmail, "email"],
  ["workPhone", WORDS.workPhone, "tel"],
  ["workEmail", WORDS.workEmail, "email"],
  ["address", WORDS.address, "text"],
  ["usualPlaceOfWork", WORDS.usualPlaceOfWork, "text"],
] as const;
export type EditText = (typeof EDIT_TEXTS)[number][0];

export type EditForm = Record<EditText, string> & RecordListsForm & { workPhoneInDirectory: boolean; note: string };

// What the engine takes for "the stored value" where a viewer is shown none.
const MASK = "\u2022\u2022\u2022";
// The numbers a masked value keeps as they are stored.
const KEPT_WHEN_MASKED = new Set(["kraPin", "identityNumber", "nssfNumber", "shaNumber"]);

const OFFERED = [...EDIT_TEXTS.map(([key]) => key), "workPhoneInDirectory", "nextOfKin", "dependants", "customFields"];

/**
 * Which offered members the viewer may edit: those shown in full, and those the record
 * does not hold yet where the viewer sees the rest of their class in full.
 */
export function editable(profile: EmployeeProfile): ReadonlySet<string> {
  const fields = Object.entries(profile.fields) as [string, Masked][];
  const kept = new Set(fields.filter(([, shown]) => shown.kind !== "value").map(([key]) => fieldClass(key)));
  return new Set(OFFERED.filter((key) => (key in profile.fields ? profile.fields[key]!.kind === "value" : !kept.has(fieldClass(key)))));
}

/**
 * The record as it stands, to be saved back; null when some member shown only in part
 * could not be sent back unchanged. A member kept from the viewer is left out: the engine
 * keeps what a viewer may not see as it is stored. `payment` is the payment method as the
 * payroll's list gives it (its account masked), for a viewer shown it masked on the profile.
 */
export function storedRecord(profile: EmployeeProfile, payment: PaymentMethod | undefined): EmployeeInput | null {
  const record: Record<string, unknown> = {};
  for (const [key, shown] of Object.entries(profile.fields) as [string, Masked][]) {
    if (shown.kind === "value") record[key] = shown.value;
    else if (KEPT_WHEN_MASKED.has(key)) record[key] = shown.kind === "partial" && shown.value.startsWith(MASK) ? shown.value : MASK;
    else if (key === "paymentMethod" && payment) record[key] = payment;
    else if (shown.kind !== "hidden") return null;
  }
  return { ...(record as EmployeeInput), id: profile.directory.id };
}

const text = (value: unknown): string => (typeof value === "string" ? value : "");

export function editFormOf(record: EmployeeInput): EditForm {
  const texts = Object.fromEntries(EDIT_TEXTS.map(([key]) => [key, text(record[key])])) as Record<EditText, string>;
  return {
    ...texts,
    workPhoneInDirectory: record.workPhoneInDirectory === true,
    nextOfKin: ((record.nextOfKin as RelatedPerson[] | null | undefined) ?? []).map((kin) => ({ ...kin })),
    dependants: dependantRows((record.dependants as Parameters<typeof dependantRows>[0] | null | undefined) ?? []),
    customFields: customFieldRows(record.customFields ?? {}),
    note: "",
  };
}

export function checkEditForm(form: EditForm): Record<string, string> {
  return checkDependants(form.dependants, WORDS.dateRequired);
}

/** The stored record with what the viewer may edit taken from the form; a member the
 *  record did not hold stays out while it is left empty. */
export function editedRecord(stored: EmployeeInput, form: EditForm, shown: ReadonlySet<string>): EmployeeInput {
  const record: EmployeeInput = { ...stored };
  const put = (key: string, value: unknown, empty: boolean) => {
    if (shown.has(key) && (key in stored || !empty)) record[key] = value;
  };
  for (const [key] of EDIT_TEXTS) put(key, orNull(form[key]), orNull(form[key]) === null);
  put("workPhoneInDirectory", form.workPhoneInDirectory, !form.workPhoneInDirectory);
  put("nextOfKin", kinOf(form.nextOfKin), form.nextOfKin.length === 0);
  put("dependants", dependantsOf(form.dependants), form.dependants.length === 0);
  put("customFields", customFieldsOf(form.customFields), form.customFields.length === 0);
  return record;
}
