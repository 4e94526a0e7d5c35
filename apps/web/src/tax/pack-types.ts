// The country pack's tax workings as the core module offers them: the list of a
// pack's workings and one working computed on the figures it is handed.
import type { PeriodKind } from "@/wasm/core";

export interface WorkingPeriod {
  from?: string;
  to: string;
}

export interface WorkingLine {
  label: string;
  amount: number | null;
  note?: string;
  emphasis?: boolean;
}

export interface TaxWorkingResult {
  title: string;
  period: WorkingPeriod;
  lines: WorkingLine[];
  warnings: string[];
  dueDate?: string;
  usesUnverifiedRules: boolean;
}

export interface WorkingEntry {
  id: string;
  date: string;
  source: string;
  lines: { accountId: string; amount: number }[];
}

export interface WorkingAccount {
  id: string;
  type: string;
  taxTag?: string | null;
}

export interface TaxWorkingInput {
  accounts: readonly WorkingAccount[];
  entries: readonly WorkingEntry[];
  period: WorkingPeriod;
  booksStart?: string;
  settings: Record<string, never>;
}

export interface WorkingDef {
  id: string;
  periodKind: PeriodKind;
}

/** The pack's computation: throws the pack's refusal as an error. */
export type ComputeWorking = (id: string, input: TaxWorkingInput) => TaxWorkingResult;

export interface TaxPackFunctions {
  workings(packId: string): WorkingDef[];
  working: ComputeWorking;
}
