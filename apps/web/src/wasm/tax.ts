// The country packs' tax workings, run by the core module in the page: the
// screens hand a working the chart and entries they already hold and show the
// lines, warnings and due date it answers. A refusal throws a DbError with the
// pack's message (code OUT_OF_COVERAGE).
import { type AccountType, coreRequest, type PeriodKind } from "./core";

export interface TaxWorkingAccount {
  id: string;
  type: AccountType;
  taxTag?: string | null;
}

export interface TaxWorkingEntryLine {
  accountId: string;
  /** Minor units, debit positive. */
  amount: number;
}

export interface TaxWorkingEntry {
  id?: string | null;
  date: string;
  source?: string | null;
  lines: TaxWorkingEntryLine[];
}

export interface TaxWorkingPeriod {
  from?: string;
  to: string;
}

/** A purchase whose VAT the return cannot claim yet; `reason` is the evidence check it failed. */
export interface VatLeftOut {
  name: string;
  date: string;
  vat: number;
  reason: string;
}

/** Accounts and entries may be the screens' own records: members a working does not read are ignored. */
export interface TaxWorkingInput {
  accounts: TaxWorkingAccount[];
  entries: TaxWorkingEntry[];
  period: TaxWorkingPeriod;
  booksStart?: string | null;
  /**
   * The purchases the VAT purchases file leaves out, so the return claims what the file claims: those of
   * the period are left out of its input VAT, those of earlier months out of the credit they bring forward.
   */
  inputVatLeftOut?: VatLeftOut[];
  settings?: unknown;
}

export interface WorkingLine {
  label: string;
  /** Minor units; null on a line that only shows a rate. */
  amount: number | null;
  note?: string;
  emphasis?: true;
}

export interface TaxWorkingResult {
  title: string;
  period: TaxWorkingPeriod;
  lines: WorkingLine[];
  warnings: string[];
  dueDate?: string;
  usesUnverifiedRules: boolean;
}

export interface TaxWorkingKind {
  id: string;
  periodKind: PeriodKind;
}

export const taxPack = {
  /** The workings a pack offers, in its order; none for a pack without workings. */
  workings(packId: string): TaxWorkingKind[] {
    return coreRequest("taxWorkings", [packId]);
  },
  /** One working by id ("ke.vat", "za.vat201", ...); the id's prefix picks the pack. */
  working(id: string, input: TaxWorkingInput): TaxWorkingResult {
    return coreRequest("taxWorking", [id, input]);
  },
};
