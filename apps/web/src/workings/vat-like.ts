// The VAT-like return of a business, for the screens outside tax that show where it
// stands: the country pack's first non-yearly working that applies to the
// business's VAT registration, and its due date for a month.
import { dueDateOf } from "./compute";
import type { TaxPackFunctions } from "./pack-types";
import { periodHolding } from "./periods";
import { arrangeWorkings, isYearly } from "./workings";

export interface VatLikeWorking {
  workingId: string;
  dueDate: string;
}

export interface VatLikeFacts {
  packId: string | null;
  vatRegistered: boolean;
  fiscalYearStart: string | null;
  /** A day of the month whose return is meant. */
  day: string;
}

/**
 * The working with the due date of its period holding `day`; null when none applies;
 * undefined when the pack's workings or the due date cannot be worked out here.
 */
export function vatLikeWorking(facts: VatLikeFacts, pack: TaxPackFunctions): VatLikeWorking | null | undefined {
  if (!facts.packId) return undefined;
  try {
    const workings = pack.workings(facts.packId);
    const applying = arrangeWorkings(workings, { vatRegistered: facts.vatRegistered, hasRent: false, kraKinds: null }).applying;
    const working = applying.find((candidate) => !isYearly(candidate));
    if (!working) return null;
    const full = periodHolding(working.periodKind, facts.day, facts.fiscalYearStart ?? "01-01");
    const dueDate = dueDateOf(pack.working, working.id, full);
    return dueDate ? { workingId: working.id, dueDate } : undefined;
  } catch {
    return undefined;
  }
}
