// The partner programme: joining with a firm profile, the timed exam (answers
// scored, a late hand-in never passes, attempts counted) and leads answered once.
import assert from "node:assert/strict";
import { test } from "node:test";
import { addLead, partnersOf } from "./partners.mjs";
import { sharedFake } from "./shared-fake.mjs";

const fake = await sharedFake();

function as(email) {
  const { token } = fake.signIn(email);
  const headers = { authorization: `Bearer ${token}` };
  return {
    get: async (path) => fake.request("GET", path, { headers }),
    post: async (path, body = {}) => fake.request("POST", path, { body, headers }),
  };
}

const PROFILE = { firm: "Wanjiku & Co", areas: ["nairobi"], services: ["VAT returns"], acceptingLeads: true };

test("a signed-in accountant joins, sees the next tier's needs, and changes the firm details", async () => {
  assert.equal((await fake.request("GET", "/api/partners/me")).status, 401);
  const user = fake.addUser({ email: "wanjiku@firm.co.ke", name: "Wanjiku Kamau" });
  const wanjiku = as(user.email);
  assert.equal((await wanjiku.get("/api/partners/me")).json().partner, null);
  for (const bad of [{ ...PROFILE, firm: "W" }, { ...PROFILE, areas: [] }, { ...PROFILE, services: [] }]) {
    assert.equal((await wanjiku.post("/api/partners/profile", bad)).json().code, "INVALID_INPUT");
  }
  const saved = (await wanjiku.post("/api/partners/profile", PROFILE)).json();
  assert.equal(saved.saved, true);
  const me = (await wanjiku.get("/api/partners/me")).json();
  assert.deepEqual([me.partner.tier, me.partner.tierLabel, me.partner.next], [
    "partner",
    "Partner",
    { tier: "certified", label: "Certified Partner", clients: 3, course: true, leads: 0 },
  ]);
  assert.deepEqual([me.exam.questions, me.exam.passMark, me.exam.attemptsLeft, me.exam.open], [5, 80, 3, null]);
  await wanjiku.post("/api/partners/profile", { ...PROFILE, firm: "Kamau Accountants", acceptingLeads: false });
  const changed = (await wanjiku.get("/api/partners/me")).json().partner;
  assert.deepEqual([changed.firm, changed.acceptingLeads], ["Kamau Accountants", false]);
});

test("the exam: questions without answers, the same open attempt again, a pass with its certificate", async () => {
  const user = fake.addUser({ email: "otieno@firm.co.ke", name: "Otieno Ouma" });
  const otieno = as(user.email);
  assert.equal((await otieno.post("/api/partners/exam/start")).json().code, "NOT_A_PARTNER");
  await otieno.post("/api/partners/profile", PROFILE);
  const attempt = (await otieno.post("/api/partners/exam/start")).json();
  assert.equal(attempt.questions.length, 5);
  assert.deepEqual(Object.keys(attempt.questions[0]).sort(), ["choices", "question"], "no answer key goes out");
  assert.ok(Date.parse(attempt.deadline) > Date.now());
  assert.equal((await otieno.post("/api/partners/exam/start")).json().attemptId, attempt.attemptId, "an open attempt is given back");
  assert.equal((await otieno.get("/api/partners/me")).json().exam.open.attemptId, attempt.attemptId);
  assert.equal((await otieno.post("/api/partners/exam/submit", { attemptId: attempt.attemptId, answers: [0] })).json().code, "INVALID_INPUT");
  const keys = partnersOf(fake.state).exam.questions.map(([, , key]) => key);
  const result = (await otieno.post("/api/partners/exam/submit", { attemptId: attempt.attemptId, answers: keys })).json();
  assert.deepEqual([result.passed, result.score, result.late], [true, 100, false]);
  assert.match(result.certificate.id, /^TVP-[0-9A-F]{8}$/);
  assert.deepEqual([result.certificate.holder, result.certificate.firm], ["Otieno Ouma", "Wanjiku & Co"]);
  assert.equal((await otieno.post("/api/partners/exam/submit", { attemptId: attempt.attemptId, answers: keys })).json().code, "ALREADY_SUBMITTED");
  const me = (await otieno.get("/api/partners/me")).json();
  assert.deepEqual([me.exam.lastScore, me.exam.attemptsLeft, me.partner.next.course], [100, 2, false]);
});

test("a hand-in after the deadline counts as not passed, and used attempts run out", async () => {
  const user = fake.addUser({ email: "akinyi@firm.co.ke" });
  const akinyi = as(user.email);
  await akinyi.post("/api/partners/profile", PROFILE);
  const keys = partnersOf(fake.state).exam.questions.map(([, , key]) => key);
  const first = (await akinyi.post("/api/partners/exam/start")).json();
  fake.advanceClock(21 * 60_000);
  const late = (await akinyi.post("/api/partners/exam/submit", { attemptId: first.attemptId, answers: keys })).json();
  assert.deepEqual([late.passed, late.score, late.late, late.certificate], [false, 100, true, undefined]);
  for (let i = 0; i < 2; i += 1) {
    const attempt = (await akinyi.post("/api/partners/exam/start")).json();
    assert.deepEqual((await akinyi.post("/api/partners/exam/submit", { attemptId: attempt.attemptId, answers: [null, null, null, null, keys[4]] })).json(), { passed: false, score: 20, late: false });
  }
  assert.equal((await akinyi.post("/api/partners/exam/start")).json().code, "NO_ATTEMPTS_LEFT");
  const exam = (await akinyi.get("/api/partners/me")).json().exam;
  assert.equal(exam.attemptsLeft, 0);
  assert.ok(exam.nextAttemptAt);
});

test("leads: contact details only once accepted, each lead answered once", async () => {
  const user = fake.addUser({ email: "baraka@firm.co.ke" });
  const baraka = as(user.email);
  assert.equal((await baraka.get("/api/partners/leads")).json().code, "NOT_A_PARTNER");
  await baraka.post("/api/partners/profile", PROFILE);
  const first = addLead(fake.state, user.id);
  const second = addLead(fake.state, user.id, { location: "Kisumu" });
  const listed = (await baraka.get("/api/partners/leads")).json().leads;
  assert.deepEqual(listed.map((lead) => [lead.location, lead.state, "contact" in lead]), [["Nakuru", "open", false], ["Kisumu", "open", false]]);
  assert.deepEqual((await baraka.post("/api/partners/leads/accept", { offerId: first.offerId })).json(), { done: true });
  assert.equal((await baraka.post("/api/partners/leads/decline", { offerId: first.offerId })).json().code, "LEAD_CLOSED");
  await baraka.post("/api/partners/leads/decline", { offerId: second.offerId });
  const after = (await baraka.get("/api/partners/leads")).json().leads;
  assert.deepEqual(after.map((lead) => [lead.state, lead.contact?.name ?? null]), [["accepted", "Njeri Wambui"], ["declined", null]]);
  assert.equal((await baraka.post("/api/partners/leads/accept", { offerId: "off_nothing" })).status, 404);
});
