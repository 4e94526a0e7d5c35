// One extension's automatic tasks on two devices sharing one book, in Chromium
// through the real engine and the fake web service: its claims are paid out once a
// person gives the OK, within a daily amount limit of 30.00. The first device's
// owner gives a 25.00 claim its OK under "What it did"; the run travels to the
// second device, whose own 25.00 claim then waits without a "Give the OK" the limit
// would refuse, and the first device sees that waiting run too. Together the two
// devices spend 25.00 that day, and both books say so.
// Screenshots go to build/web-screenshots/extension-runs-two-devices-*.png.
import assert from "node:assert/strict";
import { test } from "node:test";
import { makeSigningKey, trustOf } from "../../../tests/ext-packages/packages.mjs";
import { claimsPackage } from "./claims-package.mjs";
import { syncOf } from "../../../tests/fakes/web-service/sync.mjs";
import { engineCall, harnessForFile, joinedSecondDevice, pageOnSetUpBook, protectBooks, screenshots, waitUntil } from "./helpers.mjs";

const key = makeSigningKey();
const harness = await harnessForFile({ packageTrust: trustOf(key), webService: true });
const fake = harness.webService;
const shot = screenshots("extension-runs-two-devices");
const PASSPHRASE = "mangoes ripen slowly";
const EMAIL = "wanjiru@example.com";

async function installClaims(engine) {
  for (const module of ["approvals", "extensions"]) await engine("setModuleEnabled", [module, true]);
  await engine("extInstall", [claimsPackage(key, "2026-01-05"), null]);
  const accounts = await engine("listAccounts");
  const till = accounts.find((account) => account.role === "cash");
  const spent = accounts.find((account) => account.type === "expense");
  await engine("extBind", ["x.claims", { till: till.id, spent: spent.id, $dailyValueCap: "30.00" }]);
  await engine("extSetEnabled", ["x.claims", true, "Checked the claims"]);
}


const claimed = (id) => ({ id, type: "x.claims.claim", fields: { amount: "25.00" } });

test("two devices together never pass an extension's daily amount limit", async () => {
  fake.addUser({ email: EMAIL });
  harness.host.auth.token = fake.signIn(EMAIL).token;
  const first = await pageOnSetUpBook(harness, "/settings/backups", { prepare: installClaims });
  const { page, call } = first;
  await page.setViewportSize({ width: 1280, height: 900 });
  await protectBooks(page, PASSPHRASE);
  await page.goto("/settings/sync");
  await page.getByRole("button", { name: "Switch on" }).click({ timeout: 20_000 });
  await page.getByText("This device", { exact: true }).waitFor({ timeout: 20_000 });
  const [space] = syncOf(fake.state).spaces.values();
  await page.getByText("Up to date", { exact: true }).first().waitFor({ timeout: 30_000 });
  const second = await joinedSecondDevice(harness, page, first.businessId, EMAIL);
  await second.page.setViewportSize({ width: 1280, height: 900 });
  assert.equal((await second.call("syncInfo")).state.series, "B");

  // The first device's claim waits for the owner's OK, which posts its 25.00.
  await call("xrCreate", [claimed("01JCLAIM0000000000000000A1")]);
  await page.goto("/settings/extensions?tab=runs");
  const firstRuns = page.locator('[data-slot="wf-runs"] li');
  const firstClaim = firstRuns.filter({ hasText: "Claim 25.00" });
  await firstClaim.getByText(/The OK posts KSh\s?25/).waitFor({ timeout: 20_000 });
  await firstClaim.getByRole("button", { name: "Give the OK" }).click();
  await page.getByText("Given the OK").waitFor();
  await firstClaim.getByText("Done", { exact: false }).waitFor();
  await shot(page, "1-first-paid");
  const pushed = space.parts.length;
  await waitUntil(() => space.parts.length > pushed, 30_000);

  // The run reaches the second device, which counts its money against the day's limit:
  // its own claim waits with no OK offered, and the tap would be refused.
  const spentOn = async (device) => (await device("moneyHistory", [{ limit: 50 }])).rows.filter((row) => row.memo === "Claim").map((row) => Math.abs(row.amount));
  await waitUntil(async () => (await second.call("wfRuns", ["x.claims"]))?.some((run) => run.status === "done"), 30_000);
  await second.call("xrCreate", [claimed("01JCLAIM0000000000000000B1")]);
  const runs = await second.call("wfRuns", ["x.claims"]);
  assert.deepEqual(runs.map((run) => [run.number, run.status, run.acts]), [[2, "held", []], [1, "done", []]], "numbered after the first device's run, no OK the limit refuses");
  await second.page.goto("/settings/extensions?tab=runs");
  const secondRuns = second.page.locator('[data-slot="wf-runs"] li');
  await secondRuns.filter({ hasText: "Done" }).first().waitFor({ timeout: 20_000 });
  const waiting = secondRuns.filter({ hasText: "Waiting for a person's OK" });
  await waiting.getByText(/The OK posts KSh\s?25/).waitFor();
  assert.equal(await second.page.getByRole("button", { name: "Give the OK" }).count(), 0);
  await shot(second.page, "2-second-waits");

  // The first device sees the waiting run the second started, and offers no OK either.
  await waitUntil(async () => (await call("wfRuns", ["x.claims"]))?.length === 2, 30_000);
  await page.reload({ waitUntil: "load" });
  await firstRuns.filter({ hasText: "Waiting for a person's OK" }).getByText(/The OK posts KSh\s?25/).waitFor({ timeout: 20_000 });
  assert.equal(await page.getByRole("button", { name: "Give the OK" }).count(), 0);
  await shot(page, "3-first-sees-second");
  const refused = await engineCall(harness, second.businessId, "wfApproveRun", [runs[0].id]);
  assert.equal(refused.error?.code, "BUDGET_EXCEEDED", JSON.stringify(refused));

  // Both books spent 25.00 on claims that day, not 50.00.
  await waitUntil(async () => (await spentOn(second.call)).length === 1, 30_000);
  await waitUntil(async () => (await call("wfRuns", ["x.claims"]))?.some((run) => run.status === "failed"), 30_000);
  for (const device of [call, second.call]) assert.deepEqual(await spentOn(device), [2_500]);
  assert.deepEqual(page.problems, []);
});
