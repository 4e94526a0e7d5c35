// The form that proves to KRA a user may file for a PIN: its ID types and the
// checks each field passes before KRA is asked.
import { KRA_PIN, normalizePin } from "@/packs/kra-pin";
import type { ProofOfPin, TaxpayerType } from "./kra-gateway";

export const PROOF_PIN_MAX = 14;
export const TAXPAYER_ID_MAX = 25;
export const PROOF_NAME_MAX = 120;

export const TAXPAYER_TYPES: readonly { value: TaxpayerType; label: string }[] = [
  { value: "KE", label: "Kenyan ID" },
  { value: "NKE", label: "Alien ID (resident)" },
  { value: "NKENR", label: "Passport (non-resident)" },
  { value: "COMP", label: "Company registration number" },
];

const TAXPAYER_ID = /^[A-Za-z0-9][A-Za-z0-9/ -]{2,24}$/;

export interface ProofValues {
  pin: string;
  taxpayerType: TaxpayerType;
  taxpayerId: string;
  name: string;
}

export type ProofProblems = Partial<Record<"pin" | "taxpayerId" | "name", string>>;

export function proofProblems(values: ProofValues): ProofProblems {
  const problems: ProofProblems = {};
  if (!KRA_PIN.test(normalizePin(values.pin))) problems.pin = "A KRA PIN is a letter, 9 digits and a letter";
  if (!TAXPAYER_ID.test(values.taxpayerId.trim())) problems.taxpayerId = "Enter the ID number";
  if (values.name.trim().length < 2) problems.name = "Enter the name";
  return problems;
}

export function proofOf(values: ProofValues): ProofOfPin {
  return { pin: normalizePin(values.pin), taxpayerType: values.taxpayerType, taxpayerId: values.taxpayerId.trim(), name: values.name.trim() };
}
