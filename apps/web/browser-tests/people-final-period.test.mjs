// A leaver's final period paid once, in Chromium through the real engine, on Kenyan cloud
// books whose today is 20 July 2026, every figure counted by hand over every run and the
// final payslip:
// - Achieng, paid 1,500.00 a day (every day but Sunday), leaves on Wednesday 15 July; her
//   last weeks run 29 June to 5 July (filed under June) and 6 to 12 July. Settled after
//   those runs, her final pay owes 13 to 15 July, 4,500.00; settled before them, it owes
//   1 to 15 July, 19,500.00, and the crossing week's run then pays only 29 and 30 June,
//   3,000.00. Either way her 15 days come to 22,500.00.
// - Wekesa, paid 10,000.00 a week, leaves on Thursday 2 July with 15,000.00 advanced and
//   recovered 5,000.00 a run; the week of 22 June takes 5,000.00 before his exit is
//   submitted, and June's crossing week, run after its approval, pays 29 June to 2 July
//   (8,000.00) and takes 5,000.00. His exit then says the dues recover 5,000.00, not the
//   10,000.00 frozen, and his final pay takes that 5,000.00 and no salary: 15,000.00
//   recovered in all, 18,000.00 paid for his last two weeks.
// - Baraka, paid 60,000.00 a month, leaves on Wednesday 15 July: July's run, recorded after
//   his exit's approval, pays 11 of the month's 23 working days, 28,695.65, and his final pay
//   then owes no salary. July's run reversed after settlement and its copy recorded pays
//   him those 28,695.65 again: the final pay left them to it.
// - On a book with no exits and no runs both lists say so; Pendo's final pay of nil is held
//   without its note, recorded as nothing to pay, and reversed into a copy the exit waits on.
// Pages at 1360 px; screenshots go to build/web-screenshots/people-final-period-*.png.
import assert from "node:assert/strict";
import { test } from "node:test";
import { harnessForFile, screenshots, setUpCloudBook, waitUntil } from "./helpers.mjs";
import { pdfText } from "./sales-helpers.mjs";
import { approveExitInInbox, approveExitPayRun, atBothWidths, cloudCaller, DESKTOP, downloadedPdf, hirer, itemOf, opener, RESIGNATION_PROCEDURE as procedure, settleExitFromCard } from "./people-seeds.mjs";

const shot = screenshots("people-final-period");
const bothWidths = atBothWidths(shot);
const harness = await harnessForFile({ webService: true, clock: "2026-07-20T07:00:00Z" });
const fake = harness.webService;
const ok = cloudCaller(fake);

async function cloudBook(owner, name) {
  fake.addUser({ email: owner, twoFactor: true });
  const book = fake.addBook({ owner, name });
  await setUpCloudBook(fake, book, { owner, name });
  for (const module of ["hr", "payroll", "final_dues", "approvals"]) await ok(book, owner, "setModuleEnabled", [module, true]);
  return book;
}

const run = (frequency, period, start, end) => ({ period, frequency, periodStart: start, periodEnd: end, payDate: end, kind: "regular" });

/** Records a regular run and answers it as recorded. */
async function recorded(book, owner, run) {
  const made = await ok(book, owner, "createPayrollRun", [run]);
  return ok(book, owner, "approvePayrollRun", [made.id, { note: "Checked against the week's sheet" }]);
}

/** The leaver's line of a run, or none. */
const lineOf = (payRun, employee) => payRun.lines.find((line) => line.employee.id === employee);

async function dailyLeaver(owner, name) {
  const book = await cloudBook(owner, name);
  const hire = hirer(ok, book, owner, name);
  const achieng = await hire("Achieng Atieno", { frequency: "daily", basicPay: 150_000 });
  await hire("Baraka Omondi", { frequency: "daily", basicPay: 150_000 });
  const exit = await ok(book, owner, "startExit", [{ employeeId: achieng, reason: "resignation", noticeGivenOn: "2026-06-17", lastDay: "2026-07-15", noticeMode: "worked", procedure, payee: null, overrides: [] }]);
  return { book, achieng, exit };
}

/** Cloud books with the leaver and Chebet, who stays on at the same pay, so no run is empty. */
async function leaverBesideChebet(owner, name, leaverName, pay) {
  const book = await cloudBook(owner, name);
  const hire = hirer(ok, book, owner, name);
  const leaver = await hire(leaverName, pay);
  await hire("Chebet Rono", pay);
  return { book, leaver };
}

const crossingWeek = run("daily", "2026-06", "2026-06-29", "2026-07-05");
const nextWeek = run("daily", "2026-07", "2026-07-06", "2026-07-12");

test("a daily leaver whose last week crosses the month's end is paid each day once, settled after that week's run", async () => {
  const owner = "auma@example.com";
  const name = "Duka la Siku";
  const { book, achieng, exit } = await dailyLeaver(owner, name);
  // 29 June to 4 July, 6 days; 6 to 11 July, 6 days.
  const first = await recorded(book, owner, crossingWeek);
  const second = await recorded(book, owner, nextWeek);
  assert.equal(lineOf(first, achieng).basicAmount, 900_000);
  assert.equal(lineOf(second, achieng).basicAmount, 900_000);
  const submitted = await ok(book, owner, "submitExit", [{ id: exit.id, note: "Handover agreed" }]);
  assert.equal(submitted.dues.salaryToLastDay.amount, 1_950_000, "1 to 15 July, 13 days but Sundays");

  const page = await opener(harness, fake, book, name)(owner, "/approvals", "Approvals", DESKTOP);
  await approveExitInInbox(page, "Resignation letter on file");
  const card = await settleExitFromCard(page, "Achieng Atieno", "Auma Odhiambo", { shot: () => shot(page, "daily-final-pay-after-runs") });
  await shot(page, "daily-settled-after-runs");

  const settled = await ok(book, owner, "getExit", [exit.id]);
  const final = lineOf(await ok(book, owner, "payrollRun", [settled.payrollRunId]), achieng);
  assert.equal(itemOf(final, "Final pay: salary"), 450_000, "13 to 15 July: 3 days");
  assert.equal(itemOf(final, "Salary already paid above final entitlement"), 0, "nothing clawed back");
  assert.equal(900_000 + 900_000 + final.basicAmount + itemOf(final, "Final pay: salary"), 2_250_000, "15 days at 1,500.00");
  const slip = await downloadedPdf(page, card.getByRole("button", { name: "Final payslip" }));
  assert.match(slip.text, /Final pay: salary: KSh 4,500\.00/);
});

test("a daily leaver settled before her crossing week's run is paid 29 and 30 June by it and nothing twice", async () => {
  const owner = "wanjiru@example.com";
  const name = "Duka la Mapema";
  const { book, achieng, exit } = await dailyLeaver(owner, name);
  await ok(book, owner, "submitExit", [{ id: exit.id, note: "Handover agreed" }]);
  const page = await opener(harness, fake, book, name)(owner, "/approvals", "Approvals", DESKTOP);
  await approveExitInInbox(page, "Resignation letter on file");
  const card = await settleExitFromCard(page, "Achieng Atieno", "Wanjiru Kamau", { shot: () => shot(page, "daily-final-pay-before-runs") });
  const settled = await ok(book, owner, "getExit", [exit.id]);
  const final = lineOf(await ok(book, owner, "payrollRun", [settled.payrollRunId]), achieng);
  assert.equal(itemOf(final, "Final pay: salary"), 1_950_000, "1 to 15 July: 13 days but Sundays");
  const slip = await downloadedPdf(page, card.getByRole("button", { name: "Final payslip" }));
  assert.match(slip.text, /Final pay: salary: KSh 19,500\.00/);

  const first = await recorded(book, owner, crossingWeek);
  const crossing = lineOf(first, achieng);
  assert.equal(crossing.basicAmount, 300_000, "29 and 30 June only");
  assert.ok(!crossing.warnings.some((warning) => warning.includes("final pay")), crossing.warnings.join(" | "));
  const second = await recorded(book, owner, nextWeek);
  assert.equal(lineOf(second, achieng), undefined, "her final pay holds 6 to 12 July");
  assert.equal(crossing.basicAmount + itemOf(final, "Final pay: salary"), 2_250_000, "15 days at 1,500.00");

  await page.goto(`/payroll/${first.id}`);
  await page.getByText("Achieng Atieno").first().waitFor({ timeout: 20_000 });
  await shot(page, "daily-crossing-week-after-settlement");
});

test("a weekly leaver with an advance is recovered once, however the runs and the freeze fall", async () => {
  const owner = "otieno@example.com";
  const name = "Duka la Mkopo";
  const { book, leaver: wekesa } = await leaverBesideChebet(owner, name, "Wekesa Barasa", { frequency: "weekly", basicPay: 1_000_000 });
  const accounts = await ok(book, owner, "listAccounts");
  const cash = accounts.find((account) => account.role === "cash");
  await ok(book, owner, "recordSalaryAdvance", [{ employeeId: wekesa, amount: 1_500_000, moneyAccountId: cash.id, date: "2026-06-01", recoverPerRun: 500_000, note: "School fees" }]);
  // What a line takes back of the advance: the runs' "Salary advance", the final pay's "Recovery: Salary advance".
  const advanceOf = (line) => line.input.items.reduce((sum, item, i) => (item.definition.treatment === "advance" ? sum + line.itemAmounts[i] : sum), 0);

  const june = await recorded(book, owner, run("weekly", "2026-06", "2026-06-22", "2026-06-28"));
  const exit = await ok(book, owner, "startExit", [{ employeeId: wekesa, reason: "resignation", noticeGivenOn: "2026-06-04", lastDay: "2026-07-02", noticeMode: "worked", procedure, payee: null, overrides: [] }]);
  const submitted = await ok(book, owner, "submitExit", [{ id: exit.id, note: "Handover agreed" }]);
  assert.equal(submitted.dues.recoveries.find((one) => one.source === "advance").amount, 1_000_000, "frozen after June's week took 5,000.00");
  const page = await opener(harness, fake, book, name)(owner, "/approvals", "Approvals", DESKTOP);
  await approveExitInInbox(page, "Resignation letter on file");

  // June's crossing week, run after the approval: Monday 29 June to Thursday 2 July.
  const crossing = await recorded(book, owner, run("weekly", "2026-06", "2026-06-29", "2026-07-05"));
  assert.equal(lineOf(crossing, wekesa).basicAmount, 800_000, "4 of the week's 5 days");

  await page.goto("/people/exits");
  await page.getByRole("heading", { level: 1, name: "Exits" }).waitFor({ timeout: 20_000 });
  await page.getByText("Wekesa Barasa").first().click();
  const changed = page.locator("[data-slot=exit]").locator("[data-slot=exit-dues-changed]");
  await changed.getByText(/The final dues now recover 5,000\.00, not the 10,000\.00 frozen at submission\. Settling pays the approved figures, recovering no more than is still owed\./).waitFor({ timeout: 20_000 });
  await shot(page, "weekly-recovery-changed");

  await settleExitFromCard(page, "Wekesa Barasa", "Otieno Kariuki", { shot: () => shot(page, "weekly-final-pay") });
  await shot(page, "weekly-settled");
  const settled = await ok(book, owner, "getExit", [exit.id]);
  const final = lineOf(await ok(book, owner, "payrollRun", [settled.payrollRunId]), wekesa);
  assert.equal(itemOf(final, "Final pay: salary"), 0, "29 June to 2 July were paid by their week");
  assert.equal(itemOf(final, "Salary already paid above final entitlement"), 0, "and nothing clawed back");
  const recovered = [lineOf(june, wekesa), lineOf(crossing, wekesa), final].map(advanceOf);
  assert.deepEqual(recovered, [500_000, 500_000, 500_000], "5,000.00 a run, then the rest once");
  assert.equal(lineOf(june, wekesa).basicAmount + lineOf(crossing, wekesa).basicAmount, 1_800_000, "22 June to 2 July: 9 days of 2,000.00");
  assert.equal(settled.warnings.filter((one) => one.code === "dues_left_after_settlement").length, 0, "nothing is left apart");
});

test("a monthly leaver's run reversed after settlement and recorded again pays his days, every payslip to the cent", async () => {
  const owner = "njeri@example.com";
  const name = "Duka la Mwezi";
  const { book, leaver: baraka } = await leaverBesideChebet(owner, name, "Baraka Mwangi", { frequency: "monthly", basicPay: 6_000_000 });
  const exit = await ok(book, owner, "startExit", [{ employeeId: baraka, reason: "resignation", noticeGivenOn: "2026-06-17", lastDay: "2026-07-15", noticeMode: "worked", procedure, payee: null, overrides: [] }]);
  await ok(book, owner, "submitExit", [{ id: exit.id, note: "Handover agreed" }]);
  const page = await opener(harness, fake, book, name)(owner, "/approvals", "Approvals", DESKTOP);
  await approveExitInInbox(page, "Resignation letter on file");
  const july = await recorded(book, owner, { period: "2026-07", frequency: "monthly", payDate: "2026-07-31", kind: "regular" });
  const paid = lineOf(july, baraka);
  assert.equal(paid.basicAmount, 2_869_565, "60,000.00 x 11 / 23 working days");

  const card = await settleExitFromCard(page, "Baraka Mwangi", "Njeri Wambui", { shot: () => shot(page, "monthly-final-pay") });
  const settled = await ok(book, owner, "getExit", [exit.id]);
  const final = lineOf(await ok(book, owner, "payrollRun", [settled.payrollRunId]), baraka);
  assert.equal(itemOf(final, "Final pay: salary"), 0, "July's run paid 1 to 15 July");
  const finalSlip = await downloadedPdf(page, card.getByRole("button", { name: "Final payslip" }));
  assert.doesNotMatch(finalSlip.text, /Final pay: salary/);
  assert.match(finalSlip.text, new RegExp(`Net pay: ${money(final.result.netPay)}`));

  // July's run reversed on the screen, and its copy recorded as it stands.
  await page.goto(`/payroll/${july.id}`);
  await page.getByText("Baraka Mwangi").first().waitFor({ timeout: 20_000 });
  await page.getByRole("button", { name: "Reverse", exact: true }).click();
  const reversing = page.getByRole("dialog", { name: "Reverse this pay run?" });
  await reversing.getByRole("button", { name: "Reverse", exact: true }).click();
  await page.getByText("Run reversed; the copy is a draft").waitFor({ timeout: 20_000 });
  await page.waitForURL((url) => !url.pathname.endsWith(july.id));
  const copyId = new URL(page.url()).pathname.split("/").pop();
  await page.getByText("Baraka Mwangi").first().waitFor({ timeout: 20_000 });
  await shot(page, "monthly-copy-draft");
  const approving = page.getByRole("dialog").filter({ hasText: "Approved by" });
  await page.getByRole("button", { name: "Approve and record" }).click();
  await approving.getByLabel("Approved by").fill("Njeri Wambui");
  await approving.getByRole("button", { name: "Approve and record" }).click();
  await approving.waitFor({ state: "hidden", timeout: 20_000 });
  await shot(page, "monthly-copy-recorded");

  const copy = await ok(book, owner, "payrollRun", [copyId]);
  assert.equal(copy.status === "draft", false, "the copy is recorded");
  const again = lineOf(copy, baraka);
  assert.equal(again.basicAmount, 2_869_565, "the days the final pay left to July's run");
  assert.equal(again.result.netPay, paid.result.netPay, "and the same net pay to the cent");
  assert.equal(again.basicAmount + itemOf(final, "Final pay: salary"), 2_869_565, "1 to 15 July paid once");
  assert.equal((await ok(book, owner, "getExit", [exit.id])).status, "settled");

  // Every payslip of his standing runs: the copy's and the final one.
  await page.locator("tr[data-row-index]", { hasText: "Baraka Mwangi" }).click();
  harness.host.files.nextChoice = { name: "baraka-july.pdf" };
  await page.getByRole("dialog").getByRole("button", { name: "Payslip (PDF)" }).click();
  await waitUntil(() => harness.host.files.written.has("baraka-july.pdf"), 20_000);
  const slip = { text: pdfText(Buffer.from(harness.host.files.written.get("baraka-july.pdf"))).replace(/\s+/g, " ") };
  assert.match(slip.text, /Basic pay: KSh 28,695\.65/);
  assert.match(slip.text, new RegExp(`Gross pay: ${money(again.result.gross)}`));
  if (again.result.paye > 0) assert.match(slip.text, new RegExp(`PAYE: ${money(again.result.paye)}`));
  assert.match(slip.text, new RegExp(`Net pay: ${money(again.result.netPay)}`));
  assert.ok(again.result.netPay >= 0 && again.result.paye >= 0 && final.result.netPay >= 0 && final.result.paye >= 0, "nothing below zero");
});

// Pendo, hired on 1 July at 46,000.00 a month, is paid the whole of July by its run on the
// 20th and leaves on Tuesday 21 July: she is owed 15 of July's 23 working days, 30,000.00, so
// 16,000.00 was paid ahead. With no leave to pay, her final pay holds nothing it could take
// that from: it is recorded with no entry, the exit is settled and says what to recover apart,
// once, and the run page offers her final payslip as any recorded run's.
test("a leaver paid the whole month ahead settles with a final pay of nil, told what to recover", async () => {
  const owner = "pendo.owner@example.com";
  const name = "Duka la Mapema Kulipwa";
  const { book, leaver: pendo } = await leaverBesideChebet(owner, name, "Pendo Akinyi", { frequency: "monthly", basicPay: 4_600_000, startDate: "2026-07-01" });
  const july = await recorded(book, owner, { period: "2026-07", frequency: "monthly", payDate: "2026-07-20", kind: "regular" });
  assert.equal(lineOf(july, pendo).basicAmount, 4_600_000, "the whole of July");
  const exit = await ok(book, owner, "startExit", [{ employeeId: pendo, reason: "resignation", noticeGivenOn: "2026-07-14", lastDay: "2026-07-21", noticeMode: "worked", procedure, payee: null, overrides: [] }]);
  await ok(book, owner, "submitExit", [{ id: exit.id, note: "Handover agreed" }]);
  const page = await opener(harness, fake, book, name)(owner, "/approvals", "Approvals", DESKTOP);
  await approveExitInInbox(page, "Resignation letter on file");
  const entriesBefore = (await ok(book, owner, "listEntries", [{ from: "2026-01-01", to: "2026-12-31" }])).length;
  const card = await settleExitFromCard(page, "Pendo Akinyi", "Amani Otieno", { shot: () => shot(page, "nil-final-pay-draft") });
  const apart = card.locator("[data-slot=exit-dues-changed]");
  await apart.getByText("The final period's salary comes to 30,000.00 and the standing runs and final pay pay 46,000.00: recover 16,000.00 apart.").waitFor({ timeout: 20_000 });
  assert.equal(await card.getByText(/16,000\.00/).count(), 1, "the salary paid ahead is said once");
  await shot(page, "nil-final-pay-settled");

  const settled = await ok(book, owner, "getExit", [exit.id]);
  const finalRun = await ok(book, owner, "payrollRun", [settled.payrollRunId]);
  assert.equal(finalRun.entryId, null, "nothing moves, so nothing is posted");
  assert.equal((await ok(book, owner, "listEntries", [{ from: "2026-01-01", to: "2026-12-31" }])).length, entriesBefore);
  const final = lineOf(finalRun, pendo);
  assert.equal(final.result.netPay, 0);
  assert.equal(final.result.paye, 0);

  await page.goto(`/payroll/${finalRun.id}`);
  await page.getByText("Pendo Akinyi").first().waitFor({ timeout: 20_000 });
  await shot(page, "nil-final-pay-run");
  await page.locator("tr[data-row-index]", { hasText: "Pendo Akinyi" }).click();
  harness.host.files.nextChoice = { name: "pendo-final.pdf" };
  await page.getByRole("dialog").getByRole("button", { name: "Payslip (PDF)" }).click();
  await waitUntil(() => harness.host.files.written.has("pendo-final.pdf"), 20_000);
  const slip = pdfText(Buffer.from(harness.host.files.written.get("pendo-final.pdf"))).replace(/\s+/g, " ");
  assert.match(slip, /Net pay: KSh 0\.00/);
  await shot(page, "nil-final-pay-payslip");
});

// A book with no exits and no pay runs says so on both lists. Then Pendo's final pay of nil,
// walked through what a person can get wrong or undo on the way: settling without the note
// the warnings ask for is held in the dialog with nothing made; the recorded run of nil says
// it has nothing to pay or remit, and the list tells it from July's regular run; reversing it
// leaves a draft copy and the exit waiting on it again, still saying what to recover.
test("an empty book's exits and pay runs say there are none, and a nil final pay held, recorded and reversed says what it is", async () => {
  const owner = "zawadi.owner@example.com";
  const name = "Duka Tupu";
  const book = await cloudBook(owner, name);
  const page = await opener(harness, fake, book, name)(owner, "/people/exits", "Exits", DESKTOP);
  await page.getByText("No exits yet").waitFor({ timeout: 20_000 });
  // With no one on the books there is no leaver to choose, so no exit is offered yet.
  await page.getByText("Add the people who work here first; an exit starts when one of them leaves.").waitFor();
  assert.equal(await page.getByRole("button", { name: "Start an exit" }).isDisabled(), true);
  await bothWidths(page, "empty-exits");
  await page.goto("/payroll");
  await page.getByText("No pay runs yet").waitFor({ timeout: 20_000 });
  await page.getByText("Add employees first, then start a pay run.").waitFor();
  await bothWidths(page, "empty-runs");

  const hire = hirer(ok, book, owner, name);
  const pendo = await hire("Pendo Akinyi", { frequency: "monthly", basicPay: 4_600_000, startDate: "2026-07-01" });
  await hire("Chebet Rono", { frequency: "monthly", basicPay: 4_600_000, startDate: "2026-07-01" });
  await recorded(book, owner, { period: "2026-07", frequency: "monthly", payDate: "2026-07-20", kind: "regular" });
  const exit = await ok(book, owner, "startExit", [{ employeeId: pendo, reason: "resignation", noticeGivenOn: "2026-07-14", lastDay: "2026-07-21", noticeMode: "worked", procedure, payee: null, overrides: [] }]);
  await ok(book, owner, "submitExit", [{ id: exit.id, note: "Handover agreed" }]);
  await page.goto("/approvals");
  await page.getByRole("heading", { level: 1, name: "Approvals" }).waitFor({ timeout: 20_000 });
  await approveExitInInbox(page, "Resignation letter on file");

  await page.goto("/people/exits");
  await page.getByRole("heading", { level: 1, name: "Exits" }).waitFor({ timeout: 20_000 });
  await page.getByText("Pendo Akinyi").first().click();
  const card = page.locator("[data-slot=exit]");
  await card.getByRole("button", { name: "Settle through payroll" }).click();
  const settling = page.getByRole("dialog").filter({ hasText: "Settle through payroll?" });
  await settling.getByRole("button", { name: "Settle through payroll" }).click();
  const noteAsked = settling.getByText("Review the warnings and add a note to continue.");
  await noteAsked.waitFor({ timeout: 20_000 });
  // The warnings the note answers are read in the dialog itself.
  await settling.locator("[data-slot=exit-note-warnings]").getByText("Check the component tax and statutory flags before settlement.").waitFor();
  // Asked again with the note still empty, the dialog says the same and makes nothing.
  await settling.getByRole("button", { name: "Settle through payroll" }).click();
  await noteAsked.waitFor();
  await shot(page, "nil-settle-needs-note");
  assert.equal((await ok(book, owner, "getExit", [exit.id])).payrollRunId ?? null, null, "no final pay is made without the note");
  await settling.getByLabel("Note").fill("Salary paid ahead to be recovered");
  await settling.getByRole("button", { name: "Settle through payroll" }).click();
  const runPanel = card.locator("[data-slot=exit-pay-run]");
  await runPanel.getByText("Approving this pay run in Payroll settles the exit.").waitFor({ timeout: 20_000 });

  await approveExitPayRun(page, runPanel, "Pendo Akinyi", "Zawadi Njeri");
  await card.getByText("Settled", { exact: true }).waitFor({ timeout: 20_000 });
  const { payrollRunId } = await ok(book, owner, "getExit", [exit.id]);
  await page.goto(`/payroll/${payrollRunId}`);
  await page.getByRole("heading", { level: 1, name: "July 2026 · One-off payment" }).waitFor({ timeout: 20_000 });
  await page.getByText("Recorded", { exact: true }).first().waitFor();
  await page.getByText("Nothing to pay or remit").waitFor();
  assert.equal(await page.getByText("Net pay paid").count(), 0, "nothing was paid");
  await shot(page, "nil-run-recorded");
  await page.goto("/payroll");
  const finalRow = page.getByRole("row").filter({ hasText: "July 2026 · One-off payment" });
  await finalRow.getByText("Recorded", { exact: true }).waitFor({ timeout: 20_000 });
  await page.getByRole("row").filter({ hasText: "20 Jul 2026" }).getByText("Recorded", { exact: true }).waitFor();
  await shot(page, "nil-runs-list");

  await finalRow.getByRole("link").click();
  await page.getByRole("button", { name: "Reverse", exact: true }).click({ timeout: 20_000 });
  const reversing = page.getByRole("dialog", { name: "Reverse this pay run?" });
  await reversing.getByRole("button", { name: "Reverse", exact: true }).click();
  await page.getByText("Run reversed; the copy is a draft").waitFor({ timeout: 20_000 });
  await page.waitForURL((url) => !url.pathname.endsWith(payrollRunId));
  await page.getByText("Draft", { exact: true }).first().waitFor({ timeout: 20_000 });
  await shot(page, "nil-reversed-copy");
  const reopened = await ok(book, owner, "getExit", [exit.id]);
  assert.equal(reopened.status, "approved", "the exit waits on the copy");
  assert.notEqual(reopened.payrollRunId, payrollRunId);
  await page.goto("/people/exits");
  await page.getByRole("heading", { level: 1, name: "Exits" }).waitFor({ timeout: 20_000 });
  await page.getByText("Pendo Akinyi").first().click();
  await card.locator("[data-slot=exit-pay-run]").getByText("Approving this pay run in Payroll settles the exit.").waitFor({ timeout: 20_000 });
  // The copy pays her line as the reversed run did, so what it cannot take back is still said.
  await card.getByText("The final pay could take back none of the 16,000.00 of salary paid ahead: recover 16,000.00 from Pendo Akinyi apart.").waitFor();
  await shot(page, "nil-reversed-exit");
});

/** An amount as the payslips print it, escaped for a pattern: "KSh 28,695\.65". */
function money(minor) {
  const text = (minor / 100).toLocaleString("en", { minimumFractionDigits: 2, maximumFractionDigits: 2 });
  return `KSh ${text}`.replace(/\./g, "\\.");
}
