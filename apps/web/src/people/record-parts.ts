// The parts of the employee record that hiring and editing a person type alike: the
// next of kin, the dependants with their schemes and the business's own fields, as form
// rows and as the record keeps them.
import type { Beneficiary, Dependant, RelatedPerson } from "./people-types";

export interface DependantRow {
  name: string;
  relationship: string;
  dateOfBirth: string;
  medical: boolean;
  group_life: boolean;
  nssf_nominee: boolean;
}

export interface CustomFieldRow {
  name: string;
  value: string;
}

export const SCHEMES: readonly Beneficiary[] = ["medical", "group_life", "nssf_nominee"];

export const blankKin = (): RelatedPerson => ({ name: "", relationship: "", phone: "" });
export const blankDependant = (): DependantRow => ({ name: "", relationship: "", dateOfBirth: "", medical: false, group_life: false, nssf_nominee: false });
export const blankCustomField = (): CustomFieldRow => ({ name: "", value: "" });

export const orNull = (text: string): string | null => (text.trim() ? text.trim() : null);

/** Optional record texts: a blank one is left out, so the record holds only what was given. */
export function optionalTexts<F>(form: F, keys: readonly (keyof F & string)[]): Record<string, string> {
  const out: Record<string, string> = {};
  for (const key of keys) {
    const value = String(form[key] ?? "").trim();
    if (value) out[key] = value;
  }
  return out;
}

export function kinOf(rows: readonly RelatedPerson[]): RelatedPerson[] {
  return rows.map((kin) => ({ name: kin.name.trim(), relationship: kin.relationship.trim(), phone: kin.phone.trim() }));
}

export function dependantsOf(rows: readonly DependantRow[]): Dependant[] {
  return rows.map((d) => ({ name: d.name.trim(), relationship: d.relationship.trim(), dateOfBirth: d.dateOfBirth, beneficiaryFor: SCHEMES.filter((scheme) => d[scheme]) }));
}

export function dependantRows(list: readonly Dependant[]): DependantRow[] {
  return list.map((d) => ({
    name: d.name,
    relationship: d.relationship,
    dateOfBirth: d.dateOfBirth,
    medical: d.beneficiaryFor.includes("medical"),
    group_life: d.beneficiaryFor.includes("group_life"),
    nssf_nominee: d.beneficiaryFor.includes("nssf_nominee"),
  }));
}

// Later rows of the same name win, as the record keeps one value per name.
export function customFieldsOf(rows: readonly CustomFieldRow[]): Record<string, string> {
  return Object.fromEntries(rows.filter((row) => row.name.trim()).map((row) => [row.name.trim(), row.value]));
}

export function customFieldRows(fields: Record<string, string>): CustomFieldRow[] {
  return Object.entries(fields).map(([name, value]) => ({ name, value }));
}

/** Every dependant needs a birthday, by the form's field names. */
export function checkDependants(rows: readonly DependantRow[], dateRequired: string): Record<string, string> {
  const errors: Record<string, string> = {};
  rows.forEach((dependant, index) => {
    if (!dependant.dateOfBirth) errors[`dependants[${index}].dateOfBirth`] = dateRequired;
  });
  return errors;
}
