// The rewards service: status, enrolment with its refusals, the paged
// statement, the founders' page behind its gates, flag decisions and the
// activity reports.
import assert from "node:assert/strict";
import { test } from "node:test";
import { addReferral, rewardsOf } from "./rewards.mjs";
import { sharedFake } from "./shared-fake.mjs";

const fake = await sharedFake();

function as(email) {
  const { token } = fake.signIn(email);
  return (path, body = {}) => fake.request("POST", path, { body, headers: { authorization: `Bearer ${token}` } });
}

const ENROLMENT = {
  name: "Wanjiku Kamau", town: "Nakuru", pin: "A012345678B", phone: "254712345678", age: 30,
  kenyaResident: true, excludedStaffOrHousehold: false, publicOfficer: false, ownPhone: true,
  termsVersion: "2026-10", track: "ambassador", firm: false, deviceId: "d-1",
};

test("the status answers the settable open flag, open again after a reset", async () => {
  assert.deepEqual((await fake.request("GET", "/api/rewards/status")).json(), { open: true });
  rewardsOf(fake.state).open = false;
  assert.deepEqual((await fake.request("GET", "/api/rewards/status")).json(), { open: false });
  await fake.reset();
  assert.deepEqual((await fake.request("GET", "/api/rewards/status")).json(), { open: true });
  fake.script("GET /api/rewards/status", { status: 503, times: 1 });
  assert.equal((await fake.request("GET", "/api/rewards/status")).status, 503);
});

test("a signed-in user enrols once and gets a code; refusals carry the programme's codes", async () => {
  fake.addUser({ email: "wanjiku@example.com" });
  fake.addUser({ email: "otieno@example.com" });
  const call = as("wanjiku@example.com");
  assert.equal((await fake.request("POST", "/api/rewards/profile", { body: {} })).status, 401);
  assert.equal((await call("/api/rewards/profile")).json().code, "REWARDS_REFERRER_REQUIRED");
  const cases = [
    [{ ...ENROLMENT, pin: "B012345678C" }, "REWARDS_PIN_INVALID"],
    [{ ...ENROLMENT, termsVersion: "old" }, "REWARDS_TERMS"],
    [{ ...ENROLMENT, age: 17 }, "REWARDS_INELIGIBLE"],
    [{ ...ENROLMENT, town: " " }, "REWARDS_PROFILE"],
  ];
  for (const [body, code] of cases) assert.equal((await call("/api/rewards/enroll", body)).json().code, code);
  const enrolled = (await call("/api/rewards/enroll", ENROLMENT)).json();
  assert.deepEqual([enrolled.codes, enrolled.firstName], [["WANJIK"], "Wanjiku"]);
  assert.deepEqual((await call("/api/rewards/profile")).json().codes, ["WANJIK"]);
  const again = await as("otieno@example.com")("/api/rewards/enroll", { ...ENROLMENT, phone: "254712000000" });
  assert.equal(again.json().code, "REWARDS_IDENTITY_ALREADY_REGISTERED");
});

test("the statement pages by cursor and totals every row", async () => {
  const user = fake.addUser({ email: "wanjiku@example.com" });
  const call = as("wanjiku@example.com");
  await call("/api/rewards/enroll", ENROLMENT);
  for (let i = 0; i < 3; i += 1) addReferral(fake.state, user.id, { earned: 15_000, state: i === 0 ? "day31" : "installed" });
  const first = (await call("/api/rewards/statement", { limit: 2, cursor: null })).json();
  assert.deepEqual([first.referrals.length, first.hasMore, first.totals.earned], [2, true, 45_000]);
  assert.deepEqual(first.totals.stages, { day31: 1, installed: 2 }, "counted by state, every row");
  const second = (await call("/api/rewards/statement", { limit: 2, cursor: first.cursor })).json();
  assert.deepEqual([second.referrals.length, second.hasMore, second.cursor], [1, false, null]);
});

test("the founders' page needs a founder with two-step on and a fresh proof; flags are decided once", async () => {
  const founderUser = fake.addUser({ email: "founder@tavoro.example", twoFactor: true });
  fake.addUser({ email: "wanjiku@example.com" });
  const rewards = rewardsOf(fake.state);
  assert.equal((await as("wanjiku@example.com")("/api/rewards/founder", { cohort: "2026-12" })).json().code, "REWARDS_FOUNDER_REQUIRED");
  rewards.founders.add(founderUser.id);
  rewards.flags.push({ _id: "f1", accountId: "acct_0123456789", kind: "self_pin", at: "2026-12-01T10:00:00Z" });
  const stale = as("founder@tavoro.example");
  fake.advanceClock(11 * 60 * 1000);
  assert.equal((await stale("/api/rewards/founder", { cohort: "2026-12" })).json().code, "STEP_UP_REQUIRED");
  const call = as("founder@tavoro.example");
  const page = (await call("/api/rewards/founder", { cohort: "2026-12" })).json();
  assert.deepEqual([page.flags.length, page.metrics.fraudBps, page.config.values["referral.fraud.ban.days"]], [1, 0, 365]);
  assert.equal((await call("/api/rewards/flag/review", { flagId: "f1", decision: "cleared", reason: "ok" })).json().code, "REWARDS_SELF_REFERRAL");
  assert.equal((await call("/api/rewards/flag/review", { flagId: "f1", decision: "rejected", reason: "own PIN" })).status, 200);
  assert.deepEqual(rewards.flags, []);
});

test("activity reports reach only the user's own account and a repeated request id is a replay", async () => {
  const user = fake.addUser({ email: "wanjiku@example.com" });
  rewardsOf(fake.state).accounts.push({ id: "acct-1", userId: user.id, lineage: "lin-1" });
  const call = as("wanjiku@example.com");
  assert.deepEqual((await call("/api/rewards/accounts")).json(), { accounts: [{ id: "acct-1", lineage: "lin-1" }] });
  const report = { accountId: "acct-1", kind: "install", count: 1, requestId: "install:1", country: "ke", consent: true };
  assert.equal((await call("/api/rewards/activity", report)).json().replayed, false);
  assert.equal((await call("/api/rewards/activity", report)).json().replayed, true);
  assert.equal((await call("/api/rewards/activity", { ...report, consent: false })).status, 400);
  assert.equal(rewardsOf(fake.state).activity.length, 1);
});

test("a supplier accepts a member's invitation once per book; the sender is looked up by code", async () => {
  fake.addUser({ email: "wanjiku@example.com" });
  await as("wanjiku@example.com")("/api/rewards/enroll", ENROLMENT);
  const post = (path, body) => fake.request("POST", path, { body });
  assert.deepEqual((await post("/api/rewards/verify", { code: "wanjik" })).json(), {
    active: true, firstName: "Wanjiku", town: "Nakuru", disclosure: "Wanjiku earns a reward if you join.",
  });
  assert.equal((await post("/api/rewards/verify", { code: "NOBODY" })).json().active, false);
  const acceptance = { r: "WANJIK", kraPin: "P051234567X", payerPhone: "254722000111", bookLineage: "lin-1", businessName: "Duka", deviceId: "d-2" };
  const cases = [
    [{ ...acceptance, r: "NOBODY" }, "REWARDS_CODE"],
    [{ ...acceptance, kraPin: "B051234567X" }, "REWARDS_PIN_INVALID"],
    [{ ...acceptance, payerPhone: "254222000111" }, "REWARDS_INVALID"],
    [{ ...acceptance, bookLineage: "" }, "REWARDS_INVALID"],
  ];
  for (const [body, code] of cases) assert.equal((await post("/api/rewards/supplier", body)).json().code, code);
  assert.equal((await post("/api/rewards/supplier", acceptance)).status, 200);
  assert.equal((await post("/api/rewards/supplier", acceptance)).json().code, "REWARDS_ALREADY_BOUND");
  assert.deepEqual(rewardsOf(fake.state).suppliers.map((entry) => entry.bookLineage), ["lin-1"]);
  fake.script("POST /api/rewards/supplier", { status: 503, times: 1 });
  assert.equal((await post("/api/rewards/supplier", { ...acceptance, bookLineage: "lin-2" })).status, 503);
});
