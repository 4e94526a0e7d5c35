// The rewards programme's rules as the screens apply them: the KRA PIN form and
// the M-PESA number's message, the next payout day, the stage of a referred business
// with its labels, payout and flag words, and the programme's terms read from
// its configuration.

export const PIN_MESSAGE = "Enter a PIN like A012345678B.";
export const PHONE_MESSAGE = "Enter a Kenyan mobile number.";

/** The PIN with spaces removed and upper-cased when it has the KRA form, else null. */
export function normalisePin(text: string): string | null {
  const pin = text.replace(/\s+/g, "").toUpperCase();
  return /^[AP]\d{9}[A-Z]$/.test(pin) ? pin : null;
}

/** 1st, 2nd, 3rd, 4th … 11th, 12th, 13th … 21st. */
export function ordinal(day: number): string {
  const tens = day % 100;
  if (tens >= 11 && tens <= 13) return `${day}th`;
  const suffix = ["th", "st", "nd", "rd"][day % 10] ?? "th";
  return `${day}${suffix}`;
}

/**
 * The next payout day (YYYY-MM-DD, UTC) seen on `today`: this month's while the
 * day of the month has not passed the earlier of payout and cut-off, else next
 * month's. A payout day past the 28th is paid on the 28th.
 */
export function nextPayoutDate(payoutDay: number, cutoffDay: number, today: Date): string {
  const payout = Math.min(28, Math.max(1, Math.trunc(payoutDay)));
  const cutoff = Math.max(1, Math.trunc(cutoffDay));
  let year = today.getUTCFullYear();
  let month = today.getUTCMonth();
  if (today.getUTCDate() > Math.min(payout, cutoff)) {
    month += 1;
    if (month === 12) {
      month = 0;
      year += 1;
    }
  }
  return `${year}-${String(month + 1).padStart(2, "0")}-${String(payout).padStart(2, "0")}`;
}

export type Stage = "referred" | "installed" | "paid" | "qualified" | "ended";

export const STAGES: readonly Stage[] = ["referred", "installed", "paid", "qualified", "ended"];

export const STAGE_LABELS: Record<Stage, { label: string; help: string }> = {
  referred: { label: "Referred", help: "Opened your link." },
  installed: { label: "Installed", help: "Installed the app." },
  paid: { label: "Paid", help: "Paying. Rewards follow their cleared payments." },
  qualified: { label: "Qualified", help: "Earned in full." },
  ended: { label: "Ended", help: "No further rewards." },
};

export function stageOf(row: { state?: unknown; qualified?: unknown }): Stage {
  const state = typeof row.state === "string" ? row.state : "";
  if (state === "ended" || state === "clawed_back" || state === "rejected") return "ended";
  if (row.qualified === true || state === "day31" || state === "active") return "qualified";
  if (state === "referred" || state === "installed") return state;
  return "paid";
}

const HOLD_TEXTS: Record<string, string> = {
  pin_required: "Waiting for the business's KRA PIN",
  owner_confirmation: "Waiting for the owner to confirm you helped",
  verified_activity: "Waiting for signed invoices or a payroll run",
  existing_paid_lineage: "These books were paid for before",
  card_hold: "Card payment hold",
  founder_flag_review: "Under review",
  payment_fee_unverified: "Payment fee being checked",
  rejected: "Not eligible",
  yearly_day_31: "Released after day 31",
  second_cleared_payment: "Released after the 2nd payment",
};

/** The badge's tooltip: the known holds joined, else the stage's help. */
export function stageTip(stage: Stage, holds: unknown): string {
  const known = (Array.isArray(holds) ? holds : [])
    .map((hold) => (typeof hold === "string" ? HOLD_TEXTS[hold] : undefined))
    .filter((text): text is string => text !== undefined);
  return known.length > 0 ? known.join(" · ") : STAGE_LABELS[stage].help;
}

/**
 * "2 referred · 1 qualified" from the statement's counts by state: each state
 * folds into its stage (so `day31` and `active` add up as qualified), and the
 * stages with a count are shown in stage order.
 */
export function stageSummary(countsByState: Record<string, unknown> | undefined): string {
  const byStage = new Map<Stage, number>();
  for (const [state, value] of Object.entries(countsByState ?? {})) {
    const count = Number(value);
    if (!Number.isFinite(count) || count <= 0) continue;
    const stage = stageOf({ state });
    byStage.set(stage, (byStage.get(stage) ?? 0) + count);
  }
  return STAGES.filter((stage) => byStage.has(stage))
    .map((stage) => `${byStage.get(stage)} ${STAGE_LABELS[stage].label.toLowerCase()}`)
    .join(" · ");
}

export const TRACK_LABELS: Record<string, string> = {
  customer: "Customer",
  ambassador: "Ambassador",
  employee: "Employee",
  partner: "Partner",
  dealer: "Dealer",
  supplier: "Supplier",
};

const PAYOUT_WORDS: Record<string, string> = {
  prepared: "Being paid",
  approved: "Being paid",
  exported: "Being paid",
  paid: "Paid",
  cancelled: "Cancelled",
};

export function payoutStatusWord(status: string): string {
  return PAYOUT_WORDS[status] ?? status;
}

/** The month of a payout id `rewards:YYYY-MM:…`, else "". */
export function payoutMonth(id: string): string {
  return /^rewards:(\d{4}-\d{2}):/.exec(id)?.[1] ?? "";
}

/** Newest month first; within a month the cancelled ones last. */
export function sortPayouts<T extends { id: string; status: string }>(payouts: readonly T[]): T[] {
  return [...payouts].sort((a, b) => {
    const month = payoutMonth(b.id).localeCompare(payoutMonth(a.id));
    if (month !== 0) return month;
    return Number(a.status === "cancelled") - Number(b.status === "cancelled");
  });
}

export const FLAG_KINDS: Record<string, string> = {
  self_pin: "Own PIN",
  self_phone: "Own phone",
  self_device: "Own device",
  burst_signups: "Burst of sign-ups",
  shared_payer_phone: "Shared payer phone",
  shared_phone_cluster: "Phone cluster",
  shared_device_cluster: "Device cluster",
  shared_network_cluster: "Network cluster",
  churn_and_burn: "Churn and burn",
  collusion: "Collusion",
  attribution_tampering: "Attribution changed",
  complaints: "Complaints",
  payment_fee_unverified: "Fee unverified",
};

/** Self-referrals can only be rejected. */
export function flagClearable(kind: string): boolean {
  return kind !== "self_pin" && kind !== "self_phone" && kind !== "self_device";
}

export interface RewardsTerms {
  payoutMin: number;
  payoutDay: number;
  cutoffDay: number;
  minimumAge: number;
  termsVersion: string;
  partnerRate: number;
  partnerMonths: number;
  /** The smallest monthly reward for a paying business, whole shillings. */
  smallestReward: number;
}

export class RewardsConfigError extends Error {}

/** The monthly rewards a paying business earns: `referral.reward.*` numbers. */
const REWARD_KEY = /^referral\.reward\./;

/** The terms of the programme's configuration, or the first problem with it. */
export function readTerms(values: Record<string, unknown>): RewardsTerms {
  const number = (name: string): number => {
    const key = `referral.${name}`;
    if (!(key in values)) throw new RewardsConfigError(`Rewards config is missing ${key}.`);
    const value = values[key];
    const read = typeof value === "string" && value.trim() !== "" ? Number(value) : value;
    if (typeof read !== "number" || !Number.isFinite(read)) {
      throw new RewardsConfigError(`Rewards config ${key} is not a number.`);
    }
    return read;
  };
  const text = (name: string): string => {
    const key = `referral.${name}`;
    if (!(key in values)) throw new RewardsConfigError(`Rewards config is missing ${key}.`);
    return String(values[key]);
  };
  const rewards = Object.keys(values)
    .filter((key) => REWARD_KEY.test(key))
    .map((key) => number(key.slice("referral.".length)));
  if (rewards.length === 0) throw new RewardsConfigError("Rewards config is missing referral.reward.monthly.");
  return {
    payoutMin: number("payout.min"),
    payoutDay: number("payout.day"),
    cutoffDay: number("payout.cutoff_day"),
    minimumAge: number("legal.minimum_age"),
    termsVersion: text("legal.terms_version"),
    partnerRate: number("partner.rate"),
    partnerMonths: number("partner.months"),
    smallestReward: Math.min(...rewards),
  };
}

/** A fraction ceiling in basis points. */
export function ceilingBps(fraction: number): number {
  return Math.round(fraction * 10_000);
}

/** Basis points as a percentage of at most one decimal. */
export function percentText(bps: number): string {
  return `${new Intl.NumberFormat("en-KE", { maximumFractionDigits: 1 }).format(bps / 100)}%`;
}

export interface Gauge {
  over: boolean;
  /** How full the bar is, 0 to 1. */
  fill: number;
}

/** Cost is over only above its ceiling; clawbacks and fraud at or above theirs. */
export function gauge(valueBps: number, ceiling: number | null, overAtCeiling: boolean): Gauge {
  if (ceiling === null) return { over: false, fill: Math.min(1, Math.max(0, valueBps / 100 / 100)) };
  const over = overAtCeiling ? valueBps >= ceiling : valueBps > ceiling;
  return { over, fill: ceiling > 0 ? Math.min(1, Math.max(0, valueBps / ceiling)) : 1 };
}
