// The rewards service's calls: JSON in and out, credentials included, no
// referrer, a time-out each; failures become a RewardsError with the service's
// code, and the screens word them through `rewardsMessage`.
import { queryOptions } from "@tanstack/react-query";
import { toast } from "@/notify/notify";
import { webService, type WebService } from "@/online/web-service";
import { guarded, isStepUpCancelled } from "@/signin/step-up";
import { type Json, record } from "@/base/json-answer";

export const REWARDS_UNAVAILABLE = "Rewards is unavailable right now.";
const CALL_TIMEOUT_MS = 20_000;
const ACTIVITY_TIMEOUT_MS = 5_000;
export const STATEMENT_PAGE = 100;

export class RewardsError extends Error {
  constructor(
    readonly code: string,
    message: string,
    readonly status: number,
  ) {
    super(message);
    this.name = "RewardsError";
  }
}

const MESSAGES: Record<string, string> = {
  REWARDS_IDENTITY_ALREADY_REGISTERED: "This PIN or M-PESA number already has a Rewards account.",
  REWARDS_FRAUD_BAN: "This PIN or number can't join Rewards.",
  REWARDS_CODE_TAKEN: "That code was just taken. Try again.",
  REWARDS_DISABLED: "Rewards is switched off.",
  REWARDS_PARTNER_REQUIRED: "Only partner firms can register clients.",
  REWARDS_ALREADY_BOUND: "That business already pays through another referral.",
  REWARDS_FOUNDER_REQUIRED: "This page is for Morvanta founders.",
  STEP_UP_REQUIRED: "Confirm it's you to open this page.",
  SECOND_FACTOR_SETUP: "Switch on two-step sign-in to open this page.",
  REWARDS_INELIGIBLE: "Rewards is for adults living in Kenya, outside public bodies and Morvanta staff households.",
  REWARDS_TERMS: "The terms just changed. Reload and accept the current ones.",
  REWARDS_PROFILE: "Enter your full name and town.",
  REWARDS_CODE: "That code can't be used. Try again.",
  REWARDS_PIN_INVALID: "Enter a PIN like A012345678B.",
  REWARDS_INVALID: "Check the details and try again.",
  REWARDS_SELF_REFERRAL: "A self-referral can only be rejected.",
  REWARDS_OWNER_REQUIRED: "Only the owner of these books can do this.",
  REWARDS_SUPPLIER_REQUIRED: "This invite can't be accepted on these books.",
  SIGNED_OUT: "Sign in again to continue.",
};

export function rewardsCode(error: unknown): string {
  return error instanceof RewardsError ? error.code : "UNAVAILABLE";
}

/** The words of a rewards failure; unknown codes and other failures are "unavailable". */
export function rewardsMessage(error: unknown): string {
  return MESSAGES[rewardsCode(error)] ?? REWARDS_UNAVAILABLE;
}

/** A change that failed, told as a toast unless the user closed the step-up prompt it waited on. */
export function toastRewardsFailure(error: unknown): void {
  if (!isStepUpCancelled(error)) toast.error(rewardsMessage(error));
}

const NO_RETRY = new Set([
  "REWARDS_REFERRER_REQUIRED",
  "SIGNED_OUT",
  "REWARDS_FOUNDER_REQUIRED",
  "REWARDS_DISABLED",
  "STEP_UP_REQUIRED",
]);

/** Queries try once more, except after an answer that a second ask cannot change. */
export function retryRewards(failures: number, error: unknown): boolean {
  return failures < 1 && !NO_RETRY.has(rewardsCode(error));
}

async function failureOf(response: Response): Promise<RewardsError> {
  let body: Json = {};
  try {
    body = record(await response.json());
  } catch {
    // No readable body: the status decides.
  }
  const code =
    response.status === 401 ? "SIGNED_OUT" : typeof body.code === "string" && body.code ? body.code : "UNAVAILABLE";
  const message = typeof body.error === "string" && body.error ? body.error : REWARDS_UNAVAILABLE;
  return new RewardsError(code, message, response.status);
}

export async function rewardsCall<T = Json>(
  path: string,
  body: unknown = {},
  timeoutMs: number = CALL_TIMEOUT_MS,
  service: WebService = webService,
): Promise<T> {
  let response: Response;
  try {
    response = await service.fetch(path, {
      method: "POST",
      headers: { "content-type": "application/json" },
      body: JSON.stringify(body),
      credentials: "include",
      referrerPolicy: "no-referrer",
      timeoutMs,
    });
  } catch {
    throw new RewardsError("UNAVAILABLE", REWARDS_UNAVAILABLE, 0);
  }
  if (!response.ok) throw await failureOf(response);
  try {
    return (await response.json()) as T;
  } catch {
    throw new RewardsError("UNAVAILABLE", REWARDS_UNAVAILABLE, response.status);
  }
}

export interface RewardsProfile {
  codes: string[];
  track: string;
  firstName: string;
  town: string;
  cashEligible: boolean;
  debt: number;
}

export interface ReferralRow {
  id: string;
  businessLabel: string;
  state: string;
  qualified: boolean;
  holds: string[];
  cohort: string;
  earned: number;
  releasable: number;
}

export interface CohortTotal {
  cohort: string;
  count: number;
  earned: number;
  releasable: number;
}

export interface Payout {
  id: string;
  status: string;
  gross: number;
  withholding: number;
  net: number;
  reference: string | null;
  certificateId: string | null;
}

export interface StatementTotals {
  stages: Record<string, number>;
  earned: number;
  releasable: number;
  paidNet: number;
  withheld: number;
  cohorts: CohortTotal[];
  businesses: number;
}

export interface StatementPage {
  referrals: ReferralRow[];
  totals: StatementTotals;
  payouts: Payout[];
  notice: string;
  hasMore: boolean;
  cursor: string | null;
}

export interface FounderMetrics {
  breached: boolean;
  reduceFutureBounties: boolean;
  costPerAccount: number;
  qualified: number;
  accountsOverCap: number;
  netRevenue: number;
  payouts: number;
  costRevenueBps: number;
  payoutsRevenueBps: number;
  clawbackBps: number;
  fraudBps: number;
}

export interface RewardsFlag {
  _id: string;
  accountId: string;
  kind: string;
  at: string;
}

export interface FounderPage {
  metrics: FounderMetrics;
  config: { values: Record<string, unknown> };
  flags: RewardsFlag[];
  moreFlags: boolean;
}

/** What accepting a supplier invitation sends. */
export interface SupplierAcceptance {
  r: string;
  kraPin: string;
  payerPhone: string;
  bookLineage: string;
  businessName?: string;
  deviceId: string;
}

export interface Enrolment {
  name: string;
  town: string;
  pin: string;
  phone: string;
  age: number;
  kenyaResident: boolean;
  excludedStaffOrHousehold: boolean;
  publicOfficer: boolean;
  ownPhone: boolean;
  termsVersion: string;
  track: string;
  firm: boolean;
  deviceId: string;
}

const MINUTE = 60_000;

export const rewardsProfileQuery = queryOptions({
  queryKey: ["rewards", "profile"],
  queryFn: () => rewardsCall<RewardsProfile>("/api/rewards/profile"),
  staleTime: MINUTE,
  retry: retryRewards,
  meta: { inlineError: true },
});

export const rewardsAccessQuery = queryOptions({
  queryKey: ["rewards", "access"],
  queryFn: () => rewardsCall<{ founder?: boolean }>("/api/rewards/access"),
  staleTime: 10 * MINUTE,
  retry: retryRewards,
  meta: { inlineError: true },
});

export const rewardsSettingsQuery = queryOptions({
  queryKey: ["rewards", "settings"],
  queryFn: () => rewardsCall<{ values?: Record<string, unknown> }>("/api/rewards/settings"),
  staleTime: 10 * MINUTE,
  retry: retryRewards,
  meta: { inlineError: true },
});

export const STATEMENT_KEY = ["rewards", "statement"] as const;

export function fetchStatement(cursor: string | null): Promise<StatementPage> {
  return rewardsCall<StatementPage>("/api/rewards/statement", { limit: STATEMENT_PAGE, cursor });
}

export function founderQuery(cohort: string) {
  return queryOptions({
    queryKey: ["rewards", "founder", cohort],
    queryFn: () => rewardsCall<FounderPage>("/api/rewards/founder", { cohort }),
    staleTime: MINUTE,
    retry: retryRewards,
    meta: { inlineError: true },
  });
}

// Every change to the programme waits on the step-up guard when the service asks
// for a fresh proof, so the dialog that made it gets its answer after the proof.
export const enrol = (enrolment: Enrolment) => guarded(() => rewardsCall("/api/rewards/enroll", enrolment));

export const registerClient = (client: { pin: string; kind: string; evidence: string; migration: boolean }) =>
  guarded(() => rewardsCall<{ expiresAt?: string }>("/api/rewards/partner/client", client));

export const reviewFlag = (review: { flagId: string; decision: "cleared" | "rejected"; reason: string }) =>
  guarded(() => rewardsCall("/api/rewards/flag/review", review));

export const acceptSupplierInvite = (acceptance: SupplierAcceptance) =>
  guarded(() => rewardsCall("/api/rewards/supplier", acceptance));

export const rewardsAccounts = (service?: WebService) =>
  rewardsCall<{ accounts?: { id: string; lineage: string }[] }>("/api/rewards/accounts", {}, ACTIVITY_TIMEOUT_MS, service);

export const reportActivity = (
  report: { accountId: string; kind: string; count: number; requestId: string },
  service?: WebService,
) => rewardsCall("/api/rewards/activity", { ...report, country: "ke", consent: true }, ACTIVITY_TIMEOUT_MS, service);
