// What the business details page checks and sends: the invoice details as the
// engine stores them, and whether the books' start may move given the opening
// entries already posted.
import { cleanTaxId, digitsError, nameError, phoneError, taxIdError, NAME_MAX } from "@/onboarding/wizard";

export { NAME_MAX };

export interface ProfileRecord {
  phone?: string | null;
  email?: string | null;
  address?: string | null;
  tillNumber?: string | null;
  paybill?: string | null;
  paybillAccount?: string | null;
  bankDetails?: string | null;
  taxId?: string | null;
  vatRegistered?: boolean;
  allowNegativeStock?: boolean;
}

export interface DetailsValues {
  name: string;
  phone: string;
  email: string;
  address: string;
  tillNumber: string;
  paybill: string;
  paybillAccount: string;
  bankDetails: string;
  taxId: string;
  vatRegistered: boolean;
}

const TEXT_FIELDS = ["phone", "email", "address", "tillNumber", "paybill", "paybillAccount", "bankDetails"] as const;
export const TAX_ID_MAX = 20;
export const PAYBILL_ACCOUNT_MAX = 30;

export function detailsValuesOf(name: string, profile: ProfileRecord): DetailsValues {
  const values = { name, taxId: profile.taxId ?? "", vatRegistered: profile.vatRegistered === true } as DetailsValues;
  for (const key of TEXT_FIELDS) values[key] = profile[key] ?? "";
  return values;
}

/** Field errors by name; empty when the details may be saved. */
export function detailsErrors(values: DetailsValues, packId: string): Partial<Record<keyof DetailsValues, string>> {
  const errors: Partial<Record<keyof DetailsValues, string>> = {};
  const put = (key: keyof DetailsValues, error: string | null) => {
    if (error) errors[key] = error;
  };
  put("name", nameError(values.name) ?? (values.name.trim().length > NAME_MAX ? `Use at most ${NAME_MAX} characters` : null));
  put("taxId", taxIdError(packId, values.taxId));
  put("phone", phoneError(values.phone));
  if (packId === "ke") {
    put("tillNumber", digitsError(values.tillNumber, 10, "A till number"));
    put("paybill", digitsError(values.paybill, 10, "A paybill number"));
    if (values.paybillAccount.trim().length > PAYBILL_ACCOUNT_MAX) errors.paybillAccount = `Use at most ${PAYBILL_ACCOUNT_MAX} characters`;
  }
  return errors;
}

export interface DetailsSave {
  /** The company's new name, only when it changed. */
  company: { name: string } | null;
  profile: Required<Omit<ProfileRecord, "allowNegativeStock">>;
}

export function detailsSave(values: DetailsValues, currentName: string): DetailsSave {
  const text = (value: string) => (value.trim() === "" ? null : value.trim());
  const name = values.name.trim();
  return {
    company: name !== currentName ? { name } : null,
    profile: {
      phone: text(values.phone),
      email: text(values.email),
      address: text(values.address),
      // Another pack's form has no M-PESA fields: their values are the book's own.
      tillNumber: text(values.tillNumber),
      paybill: text(values.paybill),
      paybillAccount: text(values.paybillAccount),
      bankDetails: text(values.bankDetails),
      taxId: text(cleanTaxId(values.taxId)),
      vatRegistered: values.vatRegistered,
    },
  };
}

export { openingEntries, startMoveProblem, type EntryRow } from "@/onboarding/start-move";
