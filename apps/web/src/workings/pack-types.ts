// The country pack's tax workings as the screen uses them: the list of a pack's
// workings and one working computed on the figures it is handed (the core
// module's, or a stand-in in tests).
import type {
  TaxWorkingAccount,
  TaxWorkingEntry,
  TaxWorkingInput,
  TaxWorkingKind,
  TaxWorkingPeriod,
  TaxWorkingResult,
  WorkingLine,
} from "@/wasm/tax";

export type { TaxWorkingInput, TaxWorkingResult, WorkingLine };
export type WorkingAccount = TaxWorkingAccount;
export type WorkingDef = TaxWorkingKind;
export type WorkingPeriod = TaxWorkingPeriod;

/** An entry the screen hands a working: one per segment of balances. */
export type WorkingEntry = TaxWorkingEntry & { id: string; source: string };

/** The pack's computation: throws the pack's refusal as an error. */
export type ComputeWorking = (id: string, input: TaxWorkingInput) => TaxWorkingResult;

export interface TaxPackFunctions {
  workings(packId: string): WorkingDef[];
  working: ComputeWorking;
}
