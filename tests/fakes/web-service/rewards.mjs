// The rewards programme's service: its status, a member's profile and paged
// statement, enrolment, partner clients, the founders' guardrails with their
// flag queue, the programme accounts with their activity reports, and the
// attribution claim. Its state lives in the fake's state object under
// `rewards`, made on first use so `reset()` starts it afresh; tests change it
// directly (`rewardsOf(fake.state)`) to set up members, referrals and flags.
import { randomBytes } from "node:crypto";
import { HttpError } from "./http.mjs";
import { requireFresh, requireSession } from "./auth.mjs";
import { now } from "./state.mjs";

const fail = (status, code, message) => {
  throw new HttpError(status, code, message);
};

export function defaultRewards() {
  return {
    /** The programme's status as `/api/rewards/status` answers it. */
    open: true,
    /** The settings call's `values`. */
    config: {
      "referral.payout.min": 500,
      "referral.payout.day": 5,
      "referral.payout.cutoff_day": 3,
      "referral.legal.minimum_age": 18,
      "referral.legal.terms_version": "2026-10",
      "referral.partner.rate": 0.2,
      "referral.partner.months": 12,
      "referral.reward.solo": 150,
      "referral.reward.team": 300,
      "referral.guardrail.cohort_cost": 0.35,
      "referral.guardrail.clawbacks": 0.05,
      "referral.guardrail.fraud": 0.02,
      "referral.fraud.ban.days": 365,
    },
    /** userId → profile ({codes, track, firstName, town, cashEligible, debt, pin, phone}). */
    members: new Map(),
    /** userId → the member's referrals (statement rows). */
    referrals: new Map(),
    /** userId → the member's payouts. */
    payouts: new Map(),
    /** userId → the statement's notice. */
    notices: new Map(),
    /** userIds of the founders. */
    founders: new Set(),
    /** cohort (YYYY-MM) → the founders' metrics of that month. */
    metrics: new Map(),
    /** Open flags: {_id, accountId, kind, at}. */
    flags: [],
    /** Decisions taken: {flagId, decision, reason, by}. */
    reviews: [],
    /** userId → partner clients registered: {pin, kind, evidence, migration, expiresAt}. */
    clients: new Map(),
    /** The programme accounts: {id, userId, lineage}. */
    accounts: [],
    /** Activity reports received, in order (requestIds repeat only as replays). */
    activity: [],
    /** Supplier invitations accepted: {r, kraPin, payerPhone, bookLineage, businessName, deviceId}. */
    suppliers: [],
    /** The attribution claim's answer. */
    claim: {},
  };
}

/** The programme's state, made when first asked for. */
export function rewardsOf(state) {
  state.rewards ??= defaultRewards();
  return state.rewards;
}

const EMPTY_METRICS = {
  breached: false,
  reduceFutureBounties: false,
  costPerAccount: 0,
  qualified: 0,
  accountsOverCap: 0,
  netRevenue: 0,
  payouts: 0,
  costRevenueBps: 0,
  payoutsRevenueBps: 0,
  clawbackBps: 0,
  fraudBps: 0,
};

const CODE = /^[A-Z0-9-]{3,32}$/;
const PIN = /^[AP]\d{9}[A-Z]$/;
const PHONE = /^254[17]\d{8}$/;
const TRACKS = new Set(["ambassador", "customer", "partner", "dealer"]);

function member(ctx) {
  const signedIn = requireSession(ctx);
  return { user: signedIn.user, session: signedIn.session, rewards: rewardsOf(ctx.state) };
}

function requireMember(ctx) {
  const found = member(ctx);
  const profile = found.rewards.members.get(found.user.id);
  if (!profile) fail(403, "REWARDS_REFERRER_REQUIRED", "Join Rewards first.");
  return { ...found, profile };
}

function requireFounder(ctx) {
  const found = member(ctx);
  if (!found.rewards.founders.has(found.user.id)) fail(403, "REWARDS_FOUNDER_REQUIRED", "Founders only.");
  if (!found.user.twoFactorEnabled) fail(403, "SECOND_FACTOR_SETUP", "Turn on two-step sign-in.");
  requireFresh(ctx, { session: found.session });
  return found;
}

function publicProfile(profile) {
  const { codes, track, firstName, town, cashEligible, debt } = profile;
  return { codes, track, firstName, town, cashEligible, debt };
}

// The service counts its rows by their raw state; which stage a state belongs
// to is the page's to say.
function totalsOf(rows, payouts) {
  const stages = {};
  const cohorts = new Map();
  for (const row of rows) {
    stages[row.state] = (stages[row.state] ?? 0) + 1;
    const cohort = cohorts.get(row.cohort) ?? { cohort: row.cohort, count: 0, earned: 0, releasable: 0 };
    cohort.count += 1;
    cohort.earned += row.earned;
    cohort.releasable += row.releasable;
    cohorts.set(row.cohort, cohort);
  }
  const paid = payouts.filter((payout) => payout.status === "paid");
  return {
    stages,
    earned: rows.reduce((sum, row) => sum + row.earned, 0),
    releasable: rows.reduce((sum, row) => sum + row.releasable, 0),
    paidNet: paid.reduce((sum, payout) => sum + payout.net, 0),
    withheld: paid.reduce((sum, payout) => sum + payout.withholding, 0),
    cohorts: [...cohorts.values()].sort((a, b) => b.cohort.localeCompare(a.cohort)),
    businesses: rows.length,
  };
}

function statement(ctx) {
  const { user, rewards } = requireMember(ctx);
  const limit = Number.isInteger(ctx.body?.limit) && ctx.body.limit > 0 ? Math.min(ctx.body.limit, 100) : 100;
  const start = ctx.body?.cursor ? Number.parseInt(String(ctx.body.cursor), 10) : 0;
  if (!Number.isInteger(start) || start < 0) fail(400, "REWARDS_INVALID", "Bad cursor.");
  const rows = rewards.referrals.get(user.id) ?? [];
  const payouts = rewards.payouts.get(user.id) ?? [];
  const end = start + limit;
  return {
    json: {
      referrals: rows.slice(start, end),
      totals: totalsOf(rows, payouts),
      payouts,
      notice: rewards.notices.get(user.id) ?? "",
      hasMore: end < rows.length,
      cursor: end < rows.length ? String(end) : null,
    },
  };
}

function newCode(rewards, name) {
  const taken = new Set([...rewards.members.values()].flatMap((profile) => profile.codes));
  const stem = String(name).replace(/[^A-Za-z]/g, "").toUpperCase().slice(0, 6) || "TAVORO";
  for (let n = 0; ; n += 1) {
    const code = n === 0 ? stem : `${stem}${n + 1}`;
    if (!taken.has(code) && CODE.test(code)) return code;
  }
}

function enroll(ctx) {
  const { user, rewards } = member(ctx);
  const body = ctx.body ?? {};
  if (rewards.members.has(user.id)) fail(409, "REWARDS_IDENTITY_ALREADY_REGISTERED", "Already enrolled.");
  if (typeof body.name !== "string" || !body.name.trim() || typeof body.town !== "string" || !body.town.trim()) {
    fail(400, "REWARDS_PROFILE", "Name and town are required.");
  }
  if (!PIN.test(String(body.pin))) fail(400, "REWARDS_PIN_INVALID", "Bad PIN.");
  if (!PHONE.test(String(body.phone)) || !TRACKS.has(body.track) || typeof body.deviceId !== "string") {
    fail(400, "REWARDS_INVALID", "Check the details.");
  }
  if (body.termsVersion !== String(rewards.config["referral.legal.terms_version"])) fail(409, "REWARDS_TERMS", "Terms changed.");
  const adult = Number(body.age) >= Number(rewards.config["referral.legal.minimum_age"]);
  if (!adult || body.kenyaResident !== true || body.ownPhone !== true || body.publicOfficer || body.excludedStaffOrHousehold) {
    fail(403, "REWARDS_INELIGIBLE", "Not eligible.");
  }
  for (const profile of rewards.members.values()) {
    if (profile.pin === body.pin || profile.phone === body.phone) {
      fail(409, "REWARDS_IDENTITY_ALREADY_REGISTERED", "Already registered.");
    }
  }
  const firstName = body.name.trim().split(/\s+/)[0];
  const profile = {
    codes: [newCode(rewards, firstName)],
    track: body.track,
    firstName,
    town: body.town.trim(),
    cashEligible: true,
    debt: 0,
    pin: body.pin,
    phone: body.phone,
    firm: body.firm === true,
    deviceId: body.deviceId,
  };
  rewards.members.set(user.id, profile);
  return { json: publicProfile(profile) };
}

function partnerClient(ctx) {
  const { user, rewards, profile } = requireMember(ctx);
  if (profile.track !== "partner" && profile.track !== "dealer") fail(403, "REWARDS_PARTNER_REQUIRED", "Partners only.");
  const body = ctx.body ?? {};
  if (!PIN.test(String(body.pin))) fail(400, "REWARDS_PIN_INVALID", "Bad PIN.");
  if (!["protected", "deal"].includes(body.kind) || typeof body.evidence !== "string" || !body.evidence.trim() || body.evidence.length > 500) {
    fail(400, "REWARDS_INVALID", "Check the details.");
  }
  for (const clients of rewards.clients.values()) {
    if (clients.some((client) => client.pin === body.pin)) fail(409, "REWARDS_ALREADY_BOUND", "Bound already.");
  }
  const expiresAt = new Date(now(ctx.state) + 365 * 86_400_000).toISOString();
  const list = rewards.clients.get(user.id) ?? [];
  list.push({ pin: body.pin, kind: body.kind, evidence: body.evidence, migration: body.migration === true, expiresAt });
  rewards.clients.set(user.id, list);
  return { json: { expiresAt } };
}

function founder(ctx) {
  const { rewards } = requireFounder(ctx);
  const cohort = String(ctx.body?.cohort ?? "");
  if (!/^\d{4}-\d{2}$/.test(cohort)) fail(400, "REWARDS_INVALID", "Bad cohort.");
  const flags = [...rewards.flags].sort((a, b) => a.at.localeCompare(b.at));
  return {
    json: {
      metrics: { ...EMPTY_METRICS, ...(rewards.metrics.get(cohort) ?? {}) },
      config: { values: rewards.config },
      flags: flags.slice(0, 100),
      moreFlags: flags.length > 100,
    },
  };
}

const SELF_FLAGS = new Set(["self_pin", "self_phone", "self_device"]);

function flagReview(ctx) {
  const { user, rewards } = requireFounder(ctx);
  const { flagId, decision, reason } = ctx.body ?? {};
  const index = rewards.flags.findIndex((flag) => flag._id === flagId);
  if (index < 0 || !["cleared", "rejected"].includes(decision) || typeof reason !== "string" || !reason.trim() || reason.length > 500) {
    fail(400, "REWARDS_INVALID", "Check the details.");
  }
  if (decision === "cleared" && SELF_FLAGS.has(rewards.flags[index].kind)) fail(409, "REWARDS_SELF_REFERRAL", "Reject only.");
  rewards.flags.splice(index, 1);
  rewards.reviews.push({ flagId, decision, reason, by: user.id });
  return { json: { ok: true } };
}

function activity(ctx) {
  const { user, rewards } = member(ctx);
  const body = ctx.body ?? {};
  if (body.consent !== true) fail(400, "REWARDS_INVALID", "Consent is required.");
  const account = rewards.accounts.find((entry) => entry.id === body.accountId && entry.userId === user.id);
  if (!account) fail(404, "REWARDS_INVALID", "No such account.");
  const replay = rewards.activity.some((report) => report.accountId === account.id && report.requestId === body.requestId);
  if (!replay) {
    rewards.activity.push({ accountId: account.id, kind: body.kind, count: body.count, requestId: body.requestId, country: body.country });
  }
  return { json: { ok: true, replayed: replay } };
}

function claim(ctx) {
  const rewards = rewardsOf(ctx.state);
  if (ctx.body?.consent !== true) fail(400, "INVALID_INPUT", "Consent is required.");
  return { json: rewards.claim };
}

function verify(ctx) {
  const rewards = rewardsOf(ctx.state);
  const code = String(ctx.body?.code ?? "").toUpperCase();
  for (const profile of rewards.members.values()) {
    if (profile.codes.includes(code)) {
      return { json: { active: true, firstName: profile.firstName, town: profile.town, disclosure: `${profile.firstName} earns a reward if you join.` } };
    }
  }
  return { json: { active: false } };
}

function supplier(ctx) {
  const rewards = rewardsOf(ctx.state);
  const body = ctx.body ?? {};
  const code = String(body.r ?? "").toUpperCase();
  if (![...rewards.members.values()].some((profile) => profile.codes.includes(code))) fail(404, "REWARDS_CODE", "Unknown code.");
  if (!PIN.test(String(body.kraPin))) fail(400, "REWARDS_PIN_INVALID", "Bad PIN.");
  if (!PHONE.test(String(body.payerPhone)) || typeof body.bookLineage !== "string" || !body.bookLineage) {
    fail(400, "REWARDS_INVALID", "Check the details.");
  }
  if (body.businessName !== undefined && (typeof body.businessName !== "string" || body.businessName.length > 100)) {
    fail(400, "REWARDS_INVALID", "Check the details.");
  }
  if (rewards.suppliers.some((entry) => entry.bookLineage === body.bookLineage)) fail(409, "REWARDS_ALREADY_BOUND", "Bound already.");
  const { kraPin, payerPhone, bookLineage, businessName, deviceId } = body;
  rewards.suppliers.push({ r: code, kraPin, payerPhone, bookLineage, businessName, deviceId });
  return { json: { ok: true } };
}

export const rewardsRoutes = {
  "GET /api/rewards/status": (ctx) => ({ json: { open: rewardsOf(ctx.state).open } }),
  "POST /api/rewards/profile": (ctx) => ({ json: publicProfile(requireMember(ctx).profile) }),
  "POST /api/rewards/statement": statement,
  "POST /api/rewards/access": (ctx) => {
    const { user, rewards } = member(ctx);
    return { json: { founder: rewards.founders.has(user.id) } };
  },
  "POST /api/rewards/settings": (ctx) => ({ json: { values: rewardsOf(ctx.state).config } }),
  "POST /api/rewards/enroll": enroll,
  "POST /api/rewards/verify": verify,
  "POST /api/rewards/supplier": supplier,
  "POST /api/rewards/partner/client": partnerClient,
  "POST /api/rewards/founder": founder,
  "POST /api/rewards/flag/review": flagReview,
  "POST /api/rewards/accounts": (ctx) => {
    const { user, rewards } = member(ctx);
    const accounts = rewards.accounts.filter((account) => account.userId === user.id).map(({ id, lineage }) => ({ id, lineage }));
    return { json: { accounts } };
  },
  "POST /api/rewards/activity": activity,
  "POST /api/attribution/claim": claim,
};

/** A referred business on the member's statement (amounts in cents). */
export function addReferral(state, userId, fields = {}) {
  const rewards = rewardsOf(state);
  const rows = rewards.referrals.get(userId) ?? [];
  const row = {
    id: fields.id ?? `ref_${randomBytes(6).toString("hex")}`,
    businessLabel: "Mama Mboga Traders",
    state: "installed",
    qualified: false,
    holds: [],
    cohort: "2026-11",
    earned: 0,
    releasable: 0,
    ...fields,
  };
  rows.push(row);
  rewards.referrals.set(userId, rows);
  return row;
}
