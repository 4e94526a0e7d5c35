// The partner programme for accountants under /api/partners: a firm's profile
// and tier, the partner course's timed exam (questions without their answers,
// a deadline, a late hand-in that cannot pass) and the leads offered to a firm.
// Its state lives in the fake's state object under `partners`, made on first
// use so `reset()` starts it afresh; tests change it through `partnersOf`.
import { randomBytes } from "node:crypto";
import { HttpError } from "./http.mjs";
import { requireSession } from "./auth.mjs";
import { now } from "./state.mjs";

const fail = (status, code, message) => {
  throw new HttpError(status, code, message);
};

/** A hand-in this long after the deadline still counts: the page's clock and ours differ a little. */
const LATE_GRACE_MS = 5_000;
const DAY_MS = 86_400_000;

const QUESTIONS = [
  ["Where do you see invoices that KRA has not signed yet?", ["The eTIMS column of the practice console", "The trial balance", "Nowhere"], 0],
  ["What does locking a month do?", ["Deletes its entries", "Stops changes dated in it", "Files the VAT return"], 1],
  ["How is a wrong posted entry put right?", ["Edit it", "Delete it", "Reverse it and post the right one"], 2],
  ["Which lines does bank matching pair?", ["Statement lines with book lines", "Invoices with bills", "Payslips with employees"], 0],
  ["When is PAYE for November due in Kenya?", ["30 November", "9 December", "20 December"], 1],
];

export function defaultPartners() {
  return {
    /** userId → {firm, areas, services, acceptingLeads, tier, tierSetByHand, clients, acceptedLeads}. */
    profiles: new Map(),
    exam: { seconds: 20 * 60, passMark: 80, attempts: 3, windowDays: 30, edition: "2026.1", questions: QUESTIONS },
    /** attemptId → {userId, deadlineMs, startedMs, submitted}. */
    attempts: new Map(),
    /** userId → {passedAt, lastScore, certificate, used: [startedMs]}. */
    results: new Map(),
    /** userId → the leads offered to the firm. */
    leads: new Map(),
  };
}

export function partnersOf(state) {
  state.partners ??= defaultPartners();
  return state.partners;
}

const TIERS = ["partner", "certified", "gold"];
const TIER_LABELS = { partner: "Partner", certified: "Certified Partner", gold: "Gold Partner" };
const NEEDS = { certified: { clients: 3, course: true, leads: 0 }, gold: { clients: 10, course: true, leads: 5 } };

function resultOf(programme, userId) {
  let result = programme.results.get(userId);
  if (!result) {
    result = { passedAt: null, lastScore: null, certificate: null, used: [] };
    programme.results.set(userId, result);
  }
  return result;
}

function nextTier(profile, result) {
  if (profile.tierSetByHand) return null;
  const next = TIERS[TIERS.indexOf(profile.tier) + 1];
  if (!next) return null;
  const needs = NEEDS[next];
  return {
    tier: next,
    label: TIER_LABELS[next],
    clients: Math.max(0, needs.clients - profile.clients),
    course: needs.course && !result.passedAt,
    leads: Math.max(0, needs.leads - profile.acceptedLeads),
  };
}

function partnerView(programme, userId) {
  const profile = programme.profiles.get(userId);
  if (!profile) return null;
  const result = resultOf(programme, userId);
  return {
    firm: profile.firm,
    areas: profile.areas,
    services: profile.services,
    acceptingLeads: profile.acceptingLeads,
    tier: profile.tier,
    tierLabel: TIER_LABELS[profile.tier],
    tierSetByHand: profile.tierSetByHand,
    clients: profile.clients,
    next: nextTier(profile, result),
  };
}

function examView(programme, userId, at) {
  const { exam } = programme;
  const result = resultOf(programme, userId);
  const windowStart = at - exam.windowDays * DAY_MS;
  const used = result.used.filter((started) => started > windowStart);
  const open = [...programme.attempts.entries()].find(
    ([, attempt]) => attempt.userId === userId && !attempt.submitted && attempt.deadlineMs + LATE_GRACE_MS > at,
  );
  return {
    questions: exam.questions.length,
    minutes: Math.ceil(exam.seconds / 60),
    passMark: exam.passMark,
    attempts: exam.attempts,
    attemptsLeft: Math.max(0, exam.attempts - used.length),
    windowDays: exam.windowDays,
    nextAttemptAt: used.length >= exam.attempts ? new Date(Math.min(...used) + exam.windowDays * DAY_MS).toISOString() : null,
    passedAt: result.passedAt,
    lastScore: result.lastScore,
    certificate: result.certificate,
    edition: exam.edition,
    open: open ? { attemptId: open[0], deadline: new Date(open[1].deadlineMs).toISOString() } : null,
  };
}

function me(ctx) {
  const { user } = requireSession(ctx);
  const programme = partnersOf(ctx.state);
  return { json: { partner: partnerView(programme, user.id), exam: examView(programme, user.id, now(ctx.state)) } };
}

function texts(value) {
  return Array.isArray(value) && value.every((item) => typeof item === "string") ? value : null;
}

function saveProfile(ctx) {
  const { user } = requireSession(ctx);
  const { firm, areas, services, acceptingLeads } = ctx.body ?? {};
  const name = typeof firm === "string" ? firm.trim() : "";
  if (name.length < 2 || name.length > 120) fail(400, "INVALID_INPUT", "Give the firm's name.");
  if (!texts(areas)?.length) fail(400, "INVALID_INPUT", "Choose where you take clients.");
  if (!texts(services)?.length) fail(400, "INVALID_INPUT", "Choose the services you offer.");
  const programme = partnersOf(ctx.state);
  const known = programme.profiles.get(user.id);
  programme.profiles.set(user.id, {
    tier: "partner",
    tierSetByHand: false,
    clients: 0,
    acceptedLeads: 0,
    ...known,
    firm: name,
    areas,
    services,
    acceptingLeads: acceptingLeads !== false,
  });
  return { json: { saved: true, partner: partnerView(programme, user.id) } };
}

function startExam(ctx) {
  const { user } = requireSession(ctx);
  const programme = partnersOf(ctx.state);
  if (!programme.profiles.has(user.id)) fail(403, "NOT_A_PARTNER", "Join the partner programme first.");
  const at = now(ctx.state);
  const view = examView(programme, user.id, at);
  const questions = programme.exam.questions.map(([question, choices]) => ({ question, choices }));
  if (view.open) return { json: { attemptId: view.open.attemptId, questions, deadline: view.open.deadline } };
  if (view.attemptsLeft === 0) fail(409, "NO_ATTEMPTS_LEFT", "No attempts left for now.");
  const attemptId = `att_${randomBytes(8).toString("hex")}`;
  const deadlineMs = at + programme.exam.seconds * 1000;
  programme.attempts.set(attemptId, { userId: user.id, deadlineMs, startedMs: at, submitted: false });
  resultOf(programme, user.id).used.push(at);
  return { json: { attemptId, questions, deadline: new Date(deadlineMs).toISOString() } };
}

function submitExam(ctx) {
  const { user } = requireSession(ctx);
  const programme = partnersOf(ctx.state);
  const { attemptId, answers } = ctx.body ?? {};
  const attempt = programme.attempts.get(attemptId);
  if (!attempt || attempt.userId !== user.id) fail(404, "NOT_FOUND", "That exam attempt doesn't exist.");
  if (attempt.submitted) fail(409, "ALREADY_SUBMITTED", "These answers were already handed in.");
  const { questions, passMark, edition } = programme.exam;
  if (!Array.isArray(answers) || answers.length !== questions.length) fail(400, "INVALID_INPUT", "Send one answer per question.");
  attempt.submitted = true;
  attempt.answers = answers;
  const at = now(ctx.state);
  const late = at > attempt.deadlineMs + LATE_GRACE_MS;
  const right = questions.filter(([, , key], index) => answers[index] === key).length;
  const score = Math.round((right / questions.length) * 100);
  const passed = !late && score >= passMark;
  const result = resultOf(programme, user.id);
  result.lastScore = score;
  const reply = { passed, score, late };
  if (passed) {
    result.passedAt = new Date(at).toISOString();
    result.certificate = {
      id: `TVP-${randomBytes(4).toString("hex").toUpperCase()}`,
      holder: user.name || user.email,
      firm: programme.profiles.get(user.id).firm,
      score,
      date: result.passedAt.slice(0, 10),
      edition,
    };
    reply.certificate = result.certificate;
  }
  return { json: reply };
}

function leadsOf(programme, userId) {
  let leads = programme.leads.get(userId);
  if (!leads) {
    leads = [];
    programme.leads.set(userId, leads);
  }
  return leads;
}

/** Offers a lead to the firm of `userId`; answers the stored lead. */
export function addLead(state, userId, fields = {}) {
  const at = now(state);
  const lead = {
    offerId: `off_${randomBytes(6).toString("hex")}`,
    location: "Nakuru",
    state: "open",
    askedAt: new Date(at - 3_600_000).toISOString(),
    answerBy: new Date(at + 2 * DAY_MS).toISOString(),
    wants: ["Monthly bookkeeping", "VAT returns"],
    size: "2 to 5 staff",
    note: "We sell hardware and need help with VAT.",
    contact: { name: "Njeri Wambui", business: "Wambui Hardware", phone: "+254712345678", email: "njeri@wambui.co.ke" },
    ...fields,
  };
  leadsOf(partnersOf(state), userId).push(lead);
  return lead;
}

function leadView(lead) {
  const { contact, ...rest } = lead;
  return lead.state === "accepted" ? lead : rest;
}

function listLeads(ctx) {
  const { user } = requireSession(ctx);
  const programme = partnersOf(ctx.state);
  if (!programme.profiles.has(user.id)) fail(403, "NOT_A_PARTNER", "Join the partner programme first.");
  return { json: { leads: leadsOf(programme, user.id).map(leadView) } };
}

function answerLead(next) {
  return (ctx) => {
    const { user } = requireSession(ctx);
    const programme = partnersOf(ctx.state);
    const lead = leadsOf(programme, user.id).find((each) => each.offerId === ctx.body?.offerId);
    if (!lead) fail(404, "NOT_FOUND", "That lead doesn't exist.");
    if (lead.state !== "open") fail(409, "LEAD_CLOSED", "This lead is no longer open.");
    lead.state = next;
    if (next === "accepted") programme.profiles.get(user.id).acceptedLeads += 1;
    return { json: { done: true } };
  };
}

export const partnerRoutes = {
  "GET /api/partners/me": me,
  "POST /api/partners/profile": saveProfile,
  "POST /api/partners/exam/start": startExam,
  "POST /api/partners/exam/submit": submitExam,
  "GET /api/partners/leads": listLeads,
  "POST /api/partners/leads/accept": answerLead("accepted"),
  "POST /api/partners/leads/decline": answerLead("declined"),
};
