// Pay that follows the dates, in Chromium through the real engine, on Kenyan cloud books:
// Baraka resigns with 13 March 2026 as his last day; his exit, approved in the inbox (whose
// item names him) before March's run, is paid in that run to the last day only. On 20 May
// he is rehired as a driver from 1 June, and June's run, made late in June with nothing
// else recorded, pays him the new pay. Pages at 1360 px; screenshots go to
// build/web-screenshots/people-pay-dates-*.png.
import assert from "node:assert/strict";
import { test } from "node:test";
import { harnessForFile, screenshots, setUpCloudBook, waitUntil } from "./helpers.mjs";
import { approveExitInInbox, cloudCaller, DESKTOP, hirer, opener, RESIGNATION_PROCEDURE as procedure } from "./people-seeds.mjs";

const OWNER = "wanjiku@example.com";
const BOOK = "Duka la Tarehe";
const shot = screenshots("people-pay-dates");
const harness = await harnessForFile({ webService: true, clock: "2026-03-02T07:00:00Z" });
const fake = harness.webService;
const ok = cloudCaller(fake);

/** Starts the month's regular run from Payroll as a person does, and answers its id. */
async function startRun(page) {
  await page.goto("/payroll");
  await page.getByRole("tab", { name: "Pay runs" }).click();
  await page.getByRole("button", { name: "New pay run" }).click();
  await page.getByRole("dialog").getByRole("button", { name: "Start run" }).click();
  await page.waitForURL((url) => /\/payroll\/[^/]+$/.test(url.pathname), { timeout: 20_000 });
  return new URL(page.url()).pathname.split("/").pop();
}

test("a leaver approved before the month's run is paid to the last day, and a rehire recorded a month ahead is paid in the month it starts", async () => {
  fake.addUser({ email: OWNER, twoFactor: true });
  const book = fake.addBook({ owner: OWNER, name: BOOK });
  await setUpCloudBook(fake, book, { owner: OWNER, name: BOOK });
  for (const module of ["hr", "payroll", "final_dues", "approvals"]) await ok(book, OWNER, "setModuleEnabled", [module, true]);
  const hire = hirer(ok, book, OWNER, BOOK);
  const baraka = await hire("Baraka Otieno");
  await hire("Achieng Wambui");

  // 2 March: his resignation, submitted, and approved in the inbox, which names him.
  const exit = await ok(book, OWNER, "startExit", [{ employeeId: baraka, reason: "resignation", noticeGivenOn: "2026-02-13", lastDay: "2026-03-13", noticeMode: "worked", procedure, payee: null, overrides: [] }]);
  await ok(book, OWNER, "submitExit", [{ id: exit.id, note: "Resignation letter on file" }]);
  const page = await opener(harness, fake, book, BOOK)(OWNER, "/approvals", "Approvals", DESKTOP);
  const item = page.getByRole("list", { name: "Waiting for you" }).getByRole("listitem", { name: "Exit: Baraka Otieno, last day 13 Mar 2026" });
  await item.waitFor({ timeout: 20_000 });
  await shot(page, "inbox");
  await approveExitInInbox(page, "Resignation letter on file");
  assert.equal((await ok(book, OWNER, "approvalState", ["exit", exit.id])).status, "approved");

  // 26 March, the exit not yet settled: March's run pays him 10 of the month's 21 working
  // days (the 20th is Idd ul Fitr) of 30,000.00, and her the whole month.
  await harness.setClock("2026-03-26T07:00:00Z");
  const march = await startRun(page);
  const marchRun = await ok(book, OWNER, "payrollRun", [march]);
  const marchLine = marchRun.lines.find((line) => line.employee.id === baraka);
  assert.equal(marchLine.input.basicPay, 1_428_571);
  assert.ok(marchLine.warnings.includes("Leaves 13 Mar 2026: final pay. Add leave days or notice pay if due."), marchLine.warnings.join(" | "));
  const row = page.getByRole("row", { name: /Baraka Otieno/ });
  await row.getByText("KSh 14,285.71").first().waitFor({ timeout: 20_000 });
  await shot(page, "march-run");
  await ok(book, OWNER, "discardPayrollRun", [march, "Seen; paid with the final pay"]);

  // 20 May: rehired as a driver from 1 June, recorded a month ahead.
  await harness.setClock("2026-05-20T07:00:00Z");
  await ok(book, OWNER, "recordEmployeeEvent", [{ employeeId: baraka, kind: "rehire", effectiveDate: "2026-06-01", data: { jobTitle: "Driver", basicPay: 4_000_000 }, note: "Back" }]);

  // 26 June, nothing else recorded: June's run pays him 40,000.00.
  await harness.setClock("2026-06-26T07:00:00Z");
  const june = await startRun(page);
  const juneLine = (await ok(book, OWNER, "payrollRun", [june])).lines.find((line) => line.employee.id === baraka);
  assert.ok(juneLine, "the rehire has a line in June's run");
  assert.equal(juneLine.input.basicPay, 4_000_000);
  await waitUntil(async () => /Baraka Otieno[\s\S]*KSh 40,000/.test(await page.getByRole("table").first().innerText()), 20_000);
  await shot(page, "june-run");
});
