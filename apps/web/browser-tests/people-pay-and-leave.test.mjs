// Pay and leave that read right to the end, in Chromium through the real engine, on Kenyan
// cloud books whose today is 20 March 2026: Wekesa, paid 10,000.00 a week, leaves on
// Wednesday 11 March; the weeks of 2 and 9 March are paid to his last day (10,000.00 and
// 3 of 5 days, 6,000.00), and the exit settled from its card finds the month paid, so the
// final pay takes nothing back. Njeri holds 26.25 days of annual leave: the balances read
// 26.25 days, and asking for more, the engine's warning and what the form says is left
// read from the same 26.25. Pages at 1360 px; screenshots go to
// build/web-screenshots/people-pay-and-leave-*.png.
import assert from "node:assert/strict";
import { test } from "node:test";
import { harnessForFile, screenshots, setUpCloudBook } from "./helpers.mjs";
import { approveExitInInbox, cloudCaller, DESKTOP, hirer, opener, RESIGNATION_PROCEDURE as procedure, settleExitFromCard } from "./people-seeds.mjs";
import { pickDate } from "./sales-helpers.mjs";

const shot = screenshots("people-pay-and-leave");
const harness = await harnessForFile({ webService: true, clock: "2026-03-20T07:00:00Z" });
const fake = harness.webService;
const ok = cloudCaller(fake);

async function cloudBook(owner, name, modules) {
  fake.addUser({ email: owner, twoFactor: true });
  const book = fake.addBook({ owner, name });
  await setUpCloudBook(fake, book, { owner, name });
  for (const module of modules) await ok(book, owner, "setModuleEnabled", [module, true]);
  return book;
}

const week = (start, end) => ({ period: "2026-03", frequency: "weekly", periodStart: start, periodEnd: end, payDate: end, kind: "regular" });

test("a weekly leaver's month paid to the last day is settled with nothing clawed back", async () => {
  const owner = "auma@example.com";
  const name = "Duka la Wiki";
  const book = await cloudBook(owner, name, ["hr", "payroll", "final_dues", "approvals"]);
  const wekesa = await hirer(ok, book, owner, name)("Wekesa Barasa", { frequency: "weekly", basicPay: 1_000_000 });
  const basicOf = (run) => run.lines.find((line) => line.employee.id === wekesa).basicAmount;

  const first = await ok(book, owner, "createPayrollRun", [week("2026-03-02", "2026-03-08")]);
  assert.equal(basicOf(first), 1_000_000);
  await ok(book, owner, "approvePayrollRun", [first.id, null]);
  const exit = await ok(book, owner, "startExit", [{ employeeId: wekesa, reason: "resignation", noticeGivenOn: "2026-02-09", lastDay: "2026-03-11", noticeMode: "worked", procedure, payee: null, overrides: [] }]);
  const submitted = await ok(book, owner, "submitExit", [{ id: exit.id, note: "Handover agreed" }]);
  assert.equal(submitted.dues.salaryToLastDay.amount, 1_600_000, "the dues owe the month as its weeks pay it");

  const page = await opener(harness, fake, book, name)(owner, "/approvals", "Approvals", DESKTOP);
  await approveExitInInbox(page, "Resignation letter on file");
  const second = await ok(book, owner, "createPayrollRun", [week("2026-03-09", "2026-03-15")]);
  assert.equal(basicOf(second), 600_000, "3 of the week's 5 working days, to the last day");
  await ok(book, owner, "approvePayrollRun", [second.id, null]);

  await settleExitFromCard(page, "Wekesa Barasa", "Auma Odhiambo", { note: "Final week agreed", shot: () => shot(page, "weekly-final-pay") });
  await shot(page, "weekly-settled");

  const settled = await ok(book, owner, "getExit", [exit.id]);
  const final = await ok(book, owner, "payrollRun", [settled.payrollRunId]);
  const line = final.lines.find((one) => one.employee.id === wekesa);
  const names = line.input.items.map((item) => item.definition.name);
  assert.ok(!names.includes("Salary already paid above final entitlement"), `nothing is clawed back: ${names.join(", ")}`);
  assert.ok(!names.some((one) => one.startsWith("Final pay: salary")), `the month was paid in full by its weeks: ${names.join(", ")}`);
});

test("a balance of 26.25 days reads 26.25 in the balances, the leave form and the engine's warning", async () => {
  const owner = "njeri.owner@example.com";
  const name = "Duka la Likizo Ndogo";
  const book = await cloudBook(owner, name, ["hr", "leave"]);
  const njeri = await hirer(ok, book, owner, name)("Njeri Wambui", { startDate: "2025-01-06" });
  await ok(book, owner, "seedLeaveTypes");
  const annual = async () => (await ok(book, owner, "leaveBalances", [{ employeeId: njeri, asAt: "2026-03-20" }])).find((row) => row.typeId === "lt:ke.annual");
  const held = (await annual()).availableMilli;
  if (held !== 26_250) {
    await ok(book, owner, "adjustLeave", [{ employeeId: njeri, typeId: "lt:ke.annual", daysMilli: 26_250 - held, effectiveDate: "2026-03-20", leaveYear: "", note: "Balance agreed at the review" }]);
  }
  assert.equal((await annual()).availableMilli, 26_250);

  const page = await opener(harness, fake, book, name)(owner, `/people/${njeri}`, "Njeri Wambui", DESKTOP);
  await page.getByRole("link", { name: "Leave", exact: true }).click();
  await page.getByRole("tab", { name: "Balances", selected: true }).waitFor({ timeout: 20_000 });
  const row = page.locator("[data-slot=leave-balance]").filter({ hasText: "Annual leave" });
  await row.getByText("26.25 days").first().waitFor({ timeout: 20_000 });
  assert.doesNotMatch(await row.innerText(), /26\.5/, "never shown above what is there");
  await shot(page, "balance-26-25");

  await page.goto("/people/leave");
  await page.getByRole("heading", { level: 1, name: "Leave" }).waitFor({ timeout: 20_000 });
  await page.getByRole("button", { name: "Record leave" }).click();
  const recording = page.getByRole("dialog").filter({ hasText: "Record leave" });
  await recording.getByRole("combobox", { name: "Employee" }).click();
  await page.getByRole("option", { name: "Njeri Wambui" }).click();
  await recording.getByRole("combobox", { name: "Leave type" }).click();
  await page.getByRole("option", { name: "Annual leave" }).click();
  await pickDate(page, recording, "First day", "2026-03-23");
  await pickDate(page, recording, "Last day", "2026-05-08");
  const preview = recording.locator("[data-slot=leave-preview]");
  const warning = preview.locator("[data-slot=leave-warnings]").getByText(/Available 26\.25, requesting [\d.]+\./);
  await warning.waitFor({ timeout: 20_000 });
  const asked = Number(/requesting ([\d.]+)\./.exec(await warning.innerText())[1]);
  const left = (26.25 - asked).toFixed(2).replace(/\.?0+$/, "");
  await preview.getByText(`Takes ${asked} days · Leaves ${left} days`).waitFor();
  await shot(page, "leave-form-26-25");
});
