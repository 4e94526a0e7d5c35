// A leaver back on her own record, in Chromium through the real engine, on Kenyan cloud
// books: Amina, hired on 2 June 2025, leaves on 29 May 2026 and her exit is settled
// through payroll with her unused annual leave paid out. On 18 June HR opens her profile:
// she has left, and "Rehire" is offered there, not a second record through Hire. A first
// day on her last day is refused at the date in the engine's words; from 18 June she is
// back, on the same record, her history keeping both spells. Her annual leave starts the
// new spell at 0 and accrues: 1.75 days a month later. Pages at 1360 and 390 px;
// screenshots go to build/web-screenshots/people-rehire-*.png.
import assert from "node:assert/strict";
import { test } from "node:test";
import path from "node:path";
import { harnessForFile, screenshots, setUpCloudBook, SHOTS } from "./helpers.mjs";
import { approveExitInInbox, atBothWidths, cloudCaller, DESKTOP, hirer, opener, RESIGNATION_PROCEDURE as procedure } from "./people-seeds.mjs";
import { dismissToasts, pickDate } from "./sales-helpers.mjs";

const OWNER = "wanjiku@example.com";
const BOOK = "Duka la Kurudi";
const shot = screenshots("people-rehire");
const both = atBothWidths(shot);
const shotPath = (name) => path.join(SHOTS, `people-rehire-${name}.png`);
const harness = await harnessForFile({ webService: true, clock: "2026-05-20T07:00:00Z" });
const fake = harness.webService;
const ok = cloudCaller(fake);
const dialog = (page, name) => page.getByRole("dialog").filter({ hasText: name });

test("a leaver rehired from her profile starts the new spell's leave at 0, and it accrues", async () => {
  fake.addUser({ email: OWNER, twoFactor: true });
  const book = fake.addBook({ owner: OWNER, name: BOOK });
  await setUpCloudBook(fake, book, { owner: OWNER, name: BOOK, startDate: "2025-01-01" });
  for (const module of ["hr", "leave", "payroll", "final_dues", "approvals"]) await ok(book, OWNER, "setModuleEnabled", [module, true]);
  await ok(book, OWNER, "seedLeaveTypes");
  const amina = await hirer(ok, book, OWNER, BOOK)("Amina Wekesa", { startDate: "2025-06-02" });
  const annual = async (asAt) => (await ok(book, OWNER, "leaveBalances", [{ employeeId: amina, asAt }])).find((row) => row.typeId === "lt:ke.annual");

  // She resigns; the exit is approved and settled through payroll, her unused leave paid out.
  const exit = await ok(book, OWNER, "startExit", [{ employeeId: amina, reason: "resignation", noticeGivenOn: "2026-04-29", lastDay: "2026-05-29", noticeMode: "worked", procedure, payee: null, overrides: [] }]);
  await ok(book, OWNER, "submitExit", [{ id: exit.id, note: "Handover agreed" }]);
  const open = opener(harness, fake, book, BOOK);
  const hr = await open(OWNER, "/approvals", "Approvals", DESKTOP);
  await approveExitInInbox(hr, "Resignation letter on file");
  const prepared = await ok(book, OWNER, "settleExit", [{ id: exit.id, note: "Final pay as agreed" }]);
  await ok(book, OWNER, "approvePayrollRun", [prepared.payrollRunId, null]);
  const settled = await ok(book, OWNER, "getExit", [exit.id]);
  assert.equal(settled.status, "settled");
  const paidOut = (await ok(book, OWNER, "leaveLedger", [{ employeeId: amina }])).filter((row) => row.kind === "exit_settlement" && row.typeId === "lt:ke.annual");
  assert.equal(paidOut.length, 1, "her unused annual leave was paid out at exit");
  assert.ok(paidOut[0].daysMilli < 0);

  // 18 June: her profile says she has left and offers the rehire.
  await harness.setClock("2026-06-18T07:00:00Z");
  await hr.goto(`/people/${amina}`);
  await hr.getByRole("heading", { level: 1, name: "Amina Wekesa" }).waitFor({ timeout: 20_000 });
  const rehire = hr.getByRole("button", { name: "Rehire", exact: true });
  await rehire.waitFor({ timeout: 20_000 });
  await both(hr, "1-leaver");
  await rehire.click();
  const rehiring = dialog(hr, "Rehire Amina Wekesa");
  await rehiring.getByLabel(/^Job title/).waitFor();
  assert.equal(await rehiring.getByLabel(/^Job title/).inputValue(), "Shop attendant", "the last spell's job to start from");

  // A first day on her last day is refused at the date, in the engine's words.
  await pickDate(hr, rehiring, "First day back", "2026-05-29");
  await rehiring.getByRole("button", { name: "Rehire", exact: true }).click();
  const refused = rehiring.getByText("Rehire is only for someone who has left. To correct a wrong exit, reverse the exit event.");
  await refused.waitFor({ timeout: 20_000 });
  assert.equal(await rehiring.getByRole("button", { name: "First day back", exact: true }).getAttribute("aria-invalid"), "true", "the date's field is marked");
  // The dialog alone: a whole-page shot resizes the window, which draws the dialog anew.
  await rehiring.screenshot({ path: shotPath("2-refused-at-the-date") });
  await pickDate(hr, rehiring, "First day back", "2026-06-18");
  await rehiring.getByLabel(/^Note/).fill("Back for the new season");
  await rehiring.getByRole("button", { name: "Rehire", exact: true }).click();
  await hr.getByText(/^Amina Wekesa rehired from /).waitFor({ timeout: 20_000 });
  await rehiring.waitFor({ state: "detached" });
  await dismissToasts(hr);

  // The same record, active again, its history keeping both spells; nobody was hired twice.
  await hr.getByText("Rehired", { exact: true }).first().waitFor({ timeout: 20_000 });
  await hr.getByRole("button", { name: "Rehire", exact: true }).waitFor({ state: "detached" });
  const people = await ok(book, OWNER, "employees", []);
  assert.equal(people.filter((row) => row.data.name === "Amina Wekesa").length, 1, "one record of her");
  const events = (await ok(book, OWNER, "employeeEvents", [amina])).map((event) => `${event.input.kind} ${event.input.effectiveDate}`);
  assert.ok(events.includes("hire 2025-06-02") && events.includes("exit 2026-05-29") && events.includes("rehire 2026-06-18"), events.join(", "));
  await both(hr, "3-rehired");

  // Her annual leave starts the new spell at 0, and a month on has accrued 1.75 days.
  assert.equal((await annual("2026-06-26")).availableMilli, 0, "nothing of the old spell's payout is taken from the new spell");
  assert.equal((await annual("2026-07-20")).availableMilli, 1_750);
  await harness.setClock("2026-07-20T07:00:00Z");
  await hr.goto(`/people/leave?tab=balances&employee=${amina}`);
  const row = hr.locator("[data-slot=leave-balance]").filter({ hasText: "Annual leave" });
  await row.getByText("1.75 days").first().waitFor({ timeout: 20_000 });
  await shot(hr, "4-leave-accrues");
  await hr.context().close();
});
