// The rules of filing a Kenyan return from the tax screen: which return a
// working may file, with which proven PIN, where the filing stands, the TOT
// figures from the working's result, and the record a filing leaves.
import { normalizePin } from "@/packs/kra-pin";
import { kraOffers, type KraStatus, type TotFiled } from "./kra-gateway";
import type { FilingRecord } from "./kra-meta";

/** A working's result as the country pack gives it. */
export interface WorkingLine {
  label: string;
  amount: number | null;
  note?: string;
  emphasis?: boolean;
}

export interface WorkingResultLike {
  title: string;
  lines: readonly WorkingLine[];
  dueDate?: string;
}

export type FilingOffer = { kind: "tot" } | { kind: "nil"; obligationCode: string };

const NIL_CODES: Readonly<Record<string, string>> = { "ke.vat": "5", "ke.mri": "8", "ke.income-tax": "1" };

export interface OfferInput {
  workingId: string;
  status: KraStatus | null | undefined;
  /** Null when the working could not be computed. */
  result: WorkingResultLike | null;
  /** The period's total income from the profit and loss (income tax only). */
  periodIncome: number | null;
}

/** The return this working may file from here, or null: then there is no panel. */
export function filingOffer({ workingId, status, result, periodIncome }: OfferInput): FilingOffer | null {
  if (workingId === "ke.tot") return kraOffers(status, "tot") ? { kind: "tot" } : null;
  const obligationCode = NIL_CODES[workingId];
  if (obligationCode === undefined || !kraOffers(status, "nil")) return null;
  const nothing =
    workingId === "ke.income-tax"
      ? periodIncome === 0
      : result !== null && result.lines.every((line) => line.amount === null || line.amount === 0);
  return nothing ? { kind: "nil", obligationCode } : null;
}

export interface FilingPin {
  /** The proven PIN to file with. */
  pin: string | null;
  /** A PIN is still being checked by KRA. */
  beingChecked: boolean;
}

/**
 * The verified PIN equal to the profile's, else the only verified PIN; being
 * checked when the profile's PIN is in review, or none is verified and some is.
 */
export function filingPin(status: KraStatus | null | undefined, profileTaxId: string | null | undefined): FilingPin {
  const pins = status?.pins ?? [];
  const profile = profileTaxId ? normalizePin(profileTaxId) : "";
  const verified = pins.filter((known) => known.state === "verified");
  const pin = verified.find((known) => known.pin === profile)?.pin ?? (verified.length === 1 ? verified[0]!.pin : null);
  const inReview = pins.filter((known) => known.state === "review");
  const beingChecked = inReview.some((known) => known.pin === profile) || (verified.length === 0 && inReview.length > 0);
  return { pin, beingChecked };
}

export type FilingState = "filed" | "not-ended" | "review" | "ready" | "needs-pin";

export const STATE_TEXTS: Readonly<Partial<Record<FilingState, string>>> = {
  "not-ended": "You can file once the month is over.",
  review: "Your PIN is being checked. Filing opens once it's done.",
  "needs-pin": "Prove your KRA PIN is yours to file from here.",
};

/**
 * Filed once a record exists; else not ended while the full period runs to
 * today or later. A PIN to file with opens filing even while another PIN is in
 * review, so a profile PIN in review beside the single verified one files with
 * the verified one.
 */
export function filingState(input: { filed: boolean; fullTo: string; today: string; pin: FilingPin }): FilingState {
  if (input.filed) return "filed";
  if (input.fullTo >= input.today) return "not-ended";
  if (input.pin.pin !== null) return "ready";
  return input.pin.beingChecked ? "review" : "needs-pin";
}

/** The return's period on iTax: the month and year of the period's last day. */
export function returnPeriod(fullTo: string): { period: string; month: string; year: string } {
  return { period: fullTo.slice(0, 7), month: fullTo.slice(5, 7), year: fullTo.slice(0, 4) };
}

export const TURNOVER_UNKNOWN = "The turnover for this month couldn't be worked out.";

export interface TotFigures {
  grossTurnover: number | null;
  estimate: number | null;
  /** Why the return cannot be filed, or null. */
  problem: string | null;
}

export function totFigures(result: WorkingResultLike | null): TotFigures {
  const lines = result?.lines ?? [];
  const grossTurnover = lines.find((line) => line.label.toLowerCase().includes("gross turnover"))?.amount ?? null;
  const estimate = lines.find((line) => line.emphasis)?.amount ?? null;
  const problem = grossTurnover === null || estimate === null || grossTurnover < 0 ? TURNOVER_UNKNOWN : null;
  return { grossTurnover, estimate, problem };
}

const NOTABLE_DIFFERENCE = 100;

/** Said when our estimate and iTax's tax are more than 100 minor units apart. */
export function estimateDiffersText(estimate: number | null, itaxTax: number | null, money: (amount: number) => string): string | null {
  if (estimate === null || itaxTax === null || Math.abs(estimate - itaxTax) <= NOTABLE_DIFFERENCE) return null;
  return `Our estimate was ${money(estimate)}; iTax worked out ${money(itaxTax)}. iTax's figure is the one to pay.`;
}

export interface FiledInput {
  workingId: string;
  offer: FilingOffer;
  fullTo: string;
  pin: string;
  figures: TotFigures;
  answer: Partial<TotFiled> & { ackNumber: string };
  filedAt: string;
  sandbox: boolean;
}

export function filingRecordOf({ workingId, offer, fullTo, pin, figures, answer, filedAt, sandbox }: FiledInput): FilingRecord {
  const tot = offer.kind === "tot";
  return {
    workingId,
    kind: offer.kind,
    obligationCode: offer.kind === "nil" ? offer.obligationCode : null,
    period: returnPeriod(fullTo).period,
    pin,
    ackNumber: answer.ackNumber,
    prn: answer.prn ?? null,
    grossTurnover: tot ? figures.grossTurnover : null,
    estimate: tot ? figures.estimate : null,
    computedTax: answer.computedTax ?? null,
    utilizedCredit: answer.utilizedCredit ?? null,
    taxPayable: answer.taxPayable ?? null,
    filedAt,
    sandbox,
  };
}
