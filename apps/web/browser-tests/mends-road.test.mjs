// One Kenyan shop's cloud books walked through the interface in Chromium over the real
// engine and the loopback services, with the page's background runners on and the clock
// fixed at Monday 20 July 2026, every money figure on screen checked against the hand
// arithmetic written beside it:
// - the owner imports June's Equity statement, drawn up on 30 June in a column of its own,
//   whose lines are dated by their own days; a ";" statement whose decimal mark is the
//   comma; and a Dr/Cr cash book read the way its running balance goes;
// - Chebet, paid 1,500.00 a day from Monday to Saturday, is paid the week of 29 June to
//   5 July (filed under June), leaves on Wednesday 15 July, and her final pay pays only the
//   days no run paid, with her leave; she is offered no advance after her last day, and
//   the next week's run leaves her out;
// - Achieng, a manager without HR's grant, sees Kamau's annual leave on her team card but
//   nothing of the sick days he took; HR opens a case against him, and a Viewer reads on
//   the audit log that it was opened, not whom it is against, nor what Chebet's exit came to
//   or that it was settled;
// - an extension's claim waits for the owner's OK, which posts it; a second claim the
//   day's limit would refuse waits without one;
// - the assistant finds the supplier's payments by the supplier's name, which never
//   leaves the device, voids one of the two entered twice, and the void is undone.
// On other books, runners on too: a KRA supplier invoice accepted as a bill, a final pay of
// nil settled, and a health leave read in the ledger by HR without the sensitive grant.
// Screenshots go to build/web-screenshots/mends-road-*.png.
import assert from "node:assert/strict";
import { test } from "node:test";
import { makeSigningKey, trustOf } from "../../../tests/ext-packages/packages.mjs";
import { assistantOf, useScript } from "../../../tests/fakes/web-service/assistant.mjs";
import { askInThread, assertResultsAsExpected } from "./assistant-helpers.mjs";
import { claimsPackage } from "./claims-package.mjs";
import { harnessForFile, screenshots, setUpCloudBook } from "./helpers.mjs";
import { approveExitInInbox, choose, cloudCaller, DESKTOP, downloadedPdf, hirer, itemOf, opener, RESIGNATION_PROCEDURE, settleExitFromCard } from "./people-seeds.mjs";
import { dismissToasts, pickDate } from "./sales-helpers.mjs";

const OWNER = "wanjiku@example.com";
const MANAGER = "achieng@example.com";
const VIEWER = "wanjiru@example.com";
const PARTNER = "mwangi@example.com";
const BOOK = "Duka la Njia";
const SUPPLIER = "Kiprono Motors";
// The built-in Viewer's grants.
const VIEWER_GRANTS = ["sales.view", "purchases.view", "money.view", "stock.view", "people.view", "assets.view", "budgets.view", "reports.view", "tax.view"];
const key = makeSigningKey();
const harness = await harnessForFile({ webService: true, packageTrust: trustOf(key), clock: "2026-07-20T07:00:00Z" });
const fake = harness.webService;
const ok = cloudCaller(fake);
const shot = screenshots("mends-road");
// A paper's amount, and a screen's, which leaves out cents when there are none.
const ksh = (cents) => `KSh ${(cents / 100).toLocaleString("en-KE", { minimumFractionDigits: 2 })}`;
const shown = (cents) => (cents % 100 === 0 ? `KSh ${(cents / 100).toLocaleString("en-KE")}` : ksh(cents));
const csv = (name, lines) => ({ name, mimeType: "text/csv", buffer: Buffer.from([...lines, ""].join("\n")) });
const dialog = (page, text) => page.getByRole("dialog").filter({ hasText: text });

// June's statement, drawn up on 30 June: the Date column stays on that day, the lines
// are on 2, 9 and 16 June. In 500.00; out 1,000.00 + 200.00 = 1,200.00.
const EQUITY = csv("equity-june.csv", [
  "Date,Transaction Date,Particulars,Withdrawals,Deposits,Balance",
  "30/06/2026,02/06/2026,Rent for June,1000.00,,9000.00",
  "30/06/2026,09/06/2026,Sale to Wanjiru,,500.00,9500.00",
  "30/06/2026,16/06/2026,Fuel Westlands,200.00,,9300.00",
]);
// A statement whose decimal mark is the comma: "1.250,50" tells it, so "1,250" is 1.25.
const DECIMAL_COMMA = csv("sacco-june.csv", ["Date;Details;Amount;Balance", "05/06/2026;Sale to Baraka;1.250,50;11.250,50", "06/06/2026;Ledger fee;-1,25;11.249,25", "07/06/2026;SMS charge;-1,250;11.248,00"]);
// The till's cash book: Dr is money in, as the balance shows (1,000 + 500 = 1,500, less
// 200 = 1,300), where a bank's Dr would be money out.
const CASH_BOOK = csv("till-cash-book.csv", [
  "Date,Particulars,Dr,Cr,Balance",
  "01/06/2026,Bal b/f,,,1000.00",
  "02/06/2026,Sales,500.00,,1500.00",
  "03/06/2026,Rent,,200.00,1300.00",
]);

const DAY = 150_000;
// Her crossing week pays Monday 29 June to Saturday 4 July: 6 days.
const CROSSING_WEEK = 6 * DAY;
// What she takes home of it: less NSSF at 6%, SHIF at 2.75% but at least 300.00, and the
// housing levy at 1.5%; no PAYE below the personal relief.
const CROSSING_NET = CROSSING_WEEK - 0.06 * CROSSING_WEEK - Math.max(0.0275 * CROSSING_WEEK, 30_000) - 0.015 * CROSSING_WEEK;
// 1 to 15 July less Sundays 5 and 12: 13 days, of which 1 to 4 July (4 days) the crossing
// week paid.
const FINAL_SALARY = 13 * DAY - 4 * DAY;
// Her annual leave not taken: 21 days a year, 1.75 for each of January to June's full months.
const LEAVE_PAY = 10.5 * DAY;
// 29 June to 15 July less the two Sundays: 15 days, each paid once.
const HER_LAST_DAYS = 15 * DAY;

const CLAIM = 2_500;
const CLAIM_LIMIT = "30.00";
const DIESEL = 480_000;

/**
 * Starts a regular run from the payroll screen for those paid by the day, filed under
 * `month` (as the dialog names it) and paying `first` to `last`, paid on `last`; answers
 * the run as the engine (`call`) holds it, once its screen shows.
 */
async function startDailyRun(page, call, month, first, last) {
  await page.goto("/payroll");
  await page.getByRole("button", { name: "New pay run" }).first().click({ timeout: 20_000 });
  const starting = page.getByRole("dialog").filter({ hasText: "Payroll month" });
  await starting.getByRole("combobox", { name: "Payroll month" }).click();
  await page.getByRole("option", { name: month }).click();
  await pickDate(page, starting, "Pay date", last);
  await starting.getByText("Daily", { exact: true }).click();
  assert.ok(await starting.getByRole("radio", { name: "Daily" }).isChecked());
  await pickDate(page, starting, "First day it pays", first);
  await pickDate(page, starting, "Last day it pays", last);
  await shot(page, `3-new-daily-run-${first}`);
  await starting.getByRole("button", { name: "Start run" }).click();
  await page.waitForURL((url) => /^\/payroll\/[^/]+$/.test(url.pathname), { timeout: 20_000 });
  const runId = new URL(page.url()).pathname.split("/").pop();
  return call("payrollRun", [runId]);
}

/** Approves and records the draft run `runId` from its screen, once `employee`'s line shows `amount`. */
async function approveRun(page, runId, employee, amount) {
  await page.goto(`/payroll/${runId}`);
  await page.getByRole("row", { name: new RegExp(employee) }).getByText(amount).first().waitFor({ timeout: 20_000 });
  await page.getByRole("button", { name: "Approve and record" }).click();
  const approving = page.getByRole("dialog").filter({ hasText: "Approved by" });
  await approving.getByLabel("Approved by").fill("Wanjiku Mwangi");
  await approving.getByRole("button", { name: "Approve and record" }).click();
  await approving.waitFor({ state: "hidden" });
  await page.getByText("Recorded", { exact: true }).first().waitFor({ timeout: 20_000 });
}

async function setUpBook() {
  fake.addUser({ email: OWNER, twoFactor: true, name: "Wanjiku Mwangi" });
  const manager = fake.addUser({ email: MANAGER, name: "Achieng Otieno" });
  fake.addUser({ email: VIEWER, name: "Wanjiru Kamau" });
  fake.addUser({ email: PARTNER, twoFactor: true, name: "Mwangi Kariuki" });
  const book = fake.addBook({
    owner: OWNER,
    name: BOOK,
    members: [
      { email: MANAGER, role: "staff", perms: ["requests.create"] },
      { email: VIEWER, role: "Viewer", perms: VIEWER_GRANTS },
      { email: PARTNER, role: "owner" },
    ],
  });
  await setUpCloudBook(fake, book, { owner: OWNER, name: BOOK });
  for (const module of ["hr", "payroll", "final_dues", "approvals", "self_service", "leave", "discipline", "extensions", "ai"]) {
    await ok(book, OWNER, "setModuleEnabled", [module, true]);
  }
  return { book, managerUser: manager };
}

/** Statements: each line on its own day, a cash book's Dr as money in. */
async function statementsRead(road, page) {
  const { call, cash } = road;
  await page.getByLabel("Statement file").setInputFiles(EQUITY);
  await page.getByText("Read as: Equity Bank statement").waitFor({ timeout: 30_000 });
  await page.getByText("equity-june.csv · 2 Jun 2026 – 16 Jun 2026").waitFor();
  const figure = (label) => page.locator("dt", { hasText: new RegExp(`^${label}$`) }).locator("xpath=following-sibling::dd").innerText();
  assert.equal(await figure("Money in"), "KSh 500");
  assert.equal(await figure("Money out"), "KSh 1,200");
  await page.getByRole("button", { name: "Save" }).click();
  await page.getByTestId("import-result").waitFor({ timeout: 20_000 });
  await page.getByText("3 transactions imported").waitFor();
  await shot(page, "1-statement-imported");
  const lines = await call("listStatementLines", ["new"]);
  assert.deepEqual(
    lines.map((line) => [line.date, line.amount]).sort(),
    [
      ["2026-06-02", -100_000],
      ["2026-06-09", 50_000],
      ["2026-06-16", -20_000],
    ],
  );

  await page.getByRole("button", { name: "Import another file" }).click();
  await page.getByLabel("Statement file").setInputFiles(DECIMAL_COMMA);
  // Its dates do not show which comes first; the question is answered with its offered day first.
  await page.getByText("Which column is which?").waitFor({ timeout: 30_000 });
  await page.getByRole("button", { name: "Read the file" }).click();
  await page.getByText("sacco-june.csv · 5 Jun 2026 – 7 Jun 2026").waitFor({ timeout: 20_000 });
  assert.equal(await figure("Money in"), shown(125_050));
  assert.equal(await figure("Money out"), shown(125 + 125));
  await shot(page, "1-decimal-comma-read");
  await page.getByRole("button", { name: "Save" }).click();
  await page.getByText("3 transactions imported").waitFor({ timeout: 20_000 });
  const saccoLines = (await call("listStatementLines", ["new"])).filter((line) => line.date >= "2026-06-05" && line.date <= "2026-06-07");
  assert.deepEqual(saccoLines.map((line) => line.amount).sort((a, b) => a - b), [-125, -125, 125_050]);

  await page.goto("/money/spreadsheet");
  await page.getByRole("heading", { level: 1, name: "Bring your spreadsheet" }).waitFor({ timeout: 20_000 });
  await page.getByLabel("Spreadsheet file").setInputFiles(CASH_BOOK);
  await page.getByText("Which column is which?").waitFor({ timeout: 30_000 });
  const picked = async (name) => (await page.getByRole("combobox", { name }).innerText()).trim();
  assert.equal(await picked("Column 3: Dr"), "Money in");
  assert.equal(await picked("Column 4: Cr"), "Money out");
  await page.getByRole("button", { name: "Continue" }).click();
  await page.getByText("2 transactions ready").waitFor({ timeout: 20_000 });
  assert.equal(await figure("Money in"), "KSh 500");
  assert.equal(await figure("Money out"), "KSh 200");
  await page.getByText("Which account is this money in?").waitFor();
  await page.getByRole("button", { name: "Import 2 transactions" }).click();
  const openingBalances = page.getByRole("dialog", { name: "Opening balances" });
  await openingBalances.waitFor({ timeout: 30_000 });
  await shot(page, "2-cash-book-opening");
  // The books start on 1 January; the sheet's 1,000.00 brought forward is June's, not that day's.
  await openingBalances.getByRole("button", { name: "Not now" }).click();
  await page.getByText("Your spreadsheet is in").waitFor({ timeout: 20_000 });
  await shot(page, "2-cash-book-done");
  const tillLines = (await call("listStatementLines", ["new"])).filter((line) => line.moneyAccountId === cash.id);
  assert.deepEqual(
    tillLines.map((line) => [line.date, line.amount]).sort(),
    [
      ["2026-06-02", 50_000],
      ["2026-06-03", -20_000],
    ],
    "the sales in, the rent out",
  );
  return page;
}

/** A daily leaver: her crossing week paid, her final pay for the days no run paid. */
async function dailyLeaverPaidOnce(road, page) {
  const { call, hire, accounts } = road;
  const bank = accounts.find((account) => account.role === "bank");
  const chebet = await hire("Chebet Rono", { frequency: "daily", basicPay: DAY });
  const baraka = await hire("Baraka Omondi", { frequency: "daily", basicPay: DAY });
  const crossing = await startDailyRun(page, call, "June 2026", "2026-06-29", "2026-07-05");
  await approveRun(page, crossing.id, "Chebet Rono", shown(CROSSING_WEEK));
  // Her net pay, paid from the bank.
  const balances = page.getByRole("table", { name: "Balances" });
  const owed = balances.getByRole("row", { name: /Chebet Rono/ });
  await owed.getByText(shown(CROSSING_NET)).waitFor();
  await balances.getByRole("button", { name: "Pay Chebet Rono" }).click();
  const paying = page.getByRole("dialog");
  await paying.getByRole("combobox", { name: "Paid from" }).click();
  await page.getByRole("option", { name: bank.name }).first().click();
  await paying.getByRole("button", { name: "Pay", exact: true }).click();
  await paying.waitFor({ state: "hidden" });
  await owed.getByText("Paid", { exact: true }).waitFor();
  await owed.getByText(shown(CROSSING_NET)).waitFor();
  assert.equal((await call("payrollBalances", [crossing.id])).find((row) => row.employeeId === chebet).outstanding, 0);
  await dismissToasts(page);
  await shot(page, "3-crossing-week-paid");
  const exit = await call("startExit", [{ employeeId: chebet, reason: "resignation", noticeGivenOn: "2026-06-17", lastDay: "2026-07-15", noticeMode: "worked", procedure: RESIGNATION_PROCEDURE, payee: null, overrides: [] }]);
  const submitted = await call("submitExit", [{ id: exit.id, note: "Handover agreed" }]);
  assert.equal(submitted.dues.salaryToLastDay.amount, 13 * DAY, "1 to 15 July, 13 days but Sundays");
  await approveExitInInbox(page, "Resignation letter on file");
  const card = await settleExitFromCard(page, "Chebet Rono", "Wanjiku Mwangi", {
    shot: async () => {
      await page.getByRole("row", { name: /Chebet Rono/ }).getByText(shown(FINAL_SALARY + LEAVE_PAY)).first().waitFor();
      await shot(page, "4-final-pay-run");
    },
  });
  const slip = await downloadedPdf(page, card.getByRole("button", { name: "Final payslip" }));
  assert.match(slip.text, new RegExp(`Final pay: salary: ${ksh(FINAL_SALARY)}`));
  assert.match(slip.text, new RegExp(`Final pay: leave pay: ${ksh(LEAVE_PAY)}`));
  assert.doesNotMatch(slip.text, /Basic pay/);
  await shot(page, "5-exit-settled");
  const settled = await call("getExit", [exit.id]);
  const finalLine = (await call("payrollRun", [settled.payrollRunId])).lines.find((line) => line.employee.id === chebet);
  const crossingLine = (await call("payrollRun", [crossing.id])).lines.find((line) => line.employee.id === chebet);
  assert.equal(itemOf(finalLine, "Final pay: salary"), FINAL_SALARY);
  assert.equal(itemOf(finalLine, "Salary already paid above final entitlement"), 0, "nothing clawed back");
  assert.equal(crossingLine.basicAmount + finalLine.basicAmount + itemOf(finalLine, "Final pay: salary"), HER_LAST_DAYS, "each of her last days paid once");
  assert.equal(finalLine.result.gross, FINAL_SALARY + LEAVE_PAY);
  // After her last day she is offered no advance: no run is left to recover it.
  await page.goto("/payroll?tab=employees");
  await page.locator('[aria-label="Salary advances"]').getByRole("button", { name: "Give advance" }).click({ timeout: 20_000 });
  const giving = page.getByRole("dialog").filter({ hasText: "Give a salary advance" });
  await giving.getByRole("combobox", { name: "Employee" }).click();
  assert.deepEqual(await page.getByRole("listbox").getByRole("option").allInnerTexts(), ["Baraka Omondi"]);
  await page.keyboard.press("Escape");
  await page.keyboard.press("Escape");
  await giving.waitFor({ state: "hidden" });
  const next = await startDailyRun(page, call, "July 2026", "2026-07-06", "2026-07-12");
  assert.deepEqual(next.lines.map((line) => line.employee.id), [baraka], "her final pay holds 6 to 12 July");
  await page.getByRole("row", { name: /Baraka Omondi/ }).getByText(shown(6 * DAY)).first().waitFor();
  return page;
}

/** Health leave kept from a manager: Kamau's sick days, recorded by HR, are not on his manager's card. */
async function healthLeaveKeptFromTheManager(road, page) {
  const { call, openAs, hire, managerUser } = road;
  const achieng = await hire("Achieng Otieno");
  const kamau = await hire("Kamau Njoroge", { managerId: achieng });
  await call("linkEmployeeUser", [{ employeeId: achieng, userId: managerUser.id, note: "Her own login" }]);
  const sickDays = { employeeId: kamau, typeId: "lt:ke.sick", startDate: "2026-07-13", endDate: "2026-07-15", halfStart: false, halfEnd: false };
  await call("recordLeave", [{ ...sickDays, reason: "Flu", attachmentId: null, expectedReturnDate: null, overrideNote: "Certificate seen" }]);
  const sick = (await call("leaveBalances", [{ employeeId: kamau, asAt: "2026-07-20" }])).find((balance) => balance.typeId === "lt:ke.sick");
  assert.equal(sick.takenMilli, 3_000, "HR reads Monday to Wednesday taken");
  const me = await openAs(MANAGER, "/me?tab=team", "My work");
  const member = me.locator("[data-slot=team-member]").filter({ hasText: "Kamau Njoroge" });
  await member.getByText(/Annual leave: .* left/).waitFor({ timeout: 30_000 });
  assert.doesNotMatch(await member.innerText(), /Sick|Maternity/i, "no health-class balance");
  await shot(me, "6-manager-team-card");
  await me.context().close();
  return page;
}

/** A case HR opens against Kamau, read on the audit log by a Viewer without whom or what. */
async function caseKeptFromTheViewer(road, page) {
  const { book, openAs } = road;
  // The desktop's sign-in is the manager's now: the owner signs in again.
  await page.context().close();
  page = await openAs(OWNER, "/people/discipline", "Discipline and notes");
  await page.getByRole("button", { name: "Open a case" }).first().click();
  const opening = dialog(page, "Category");
  await choose(page, opening, "Person", "Kamau Njoroge");
  await opening.getByLabel("Category").fill("Stock count");
  await pickDate(page, opening, "Opened on", "2026-07-17");
  await opening.getByRole("button", { name: "Open a case" }).click();
  const caseCard = page.locator("[data-slot=case]");
  await caseCard.getByText("Stock count · Discipline").waitFor({ timeout: 20_000 });
  await dismissToasts(page);
  await caseCard.getByRole("button", { name: "Add a step" }).click();
  const adding = dialog(page, "What happened");
  await choose(page, adding, "Step", "Allegation");
  await adding.getByLabel("What happened").fill("Stock missing after his shift on the 16th.");
  await adding.getByRole("button", { name: "Add a step" }).click();
  await caseCard.getByText("Stock missing after his shift on the 16th.").waitFor();
  await shot(page, "7-case-opened");
  const log = await openAs(VIEWER, "/settings/audit", "Audit log");
  const caseRows = log.locator('[data-action^="hr.case."]');
  await log.locator('[data-action="hr.case.opened"]').getByText("Opened a disciplinary case").waitFor({ timeout: 30_000 });
  await log.locator('[data-action="hr.case.step"]').getByText("Recorded a step of a disciplinary case").waitFor();
  for (const shownRow of await caseRows.allInnerTexts()) assert.doesNotMatch(shownRow, /Kamau|allegation|Stock missing/i, shownRow);
  // Nor what Chebet's exit came to, which the approval of it carried.
  const approvalRows = log.locator('[data-action^="approval."]');
  await approvalRows.first().waitFor();
  for (const shownRow of await approvalRows.allInnerTexts()) assert.doesNotMatch(shownRow, /exit|KSh/i, shownRow);
  const viewerRows = (await ok(book, VIEWER, "auditLog", [{ limit: 100 }])).rows;
  const guarded = viewerRows.filter((row) => row.action.startsWith("hr.case.") || row.action.startsWith("approval."));
  assert.equal(guarded.length, 4, "the case opened and its step, the exit sent and decided");
  // Of the case only who recorded it is left; of the exit's approval how it stands.
  assert.deepEqual(
    guarded.map((row) => Object.keys(row.detail).sort()),
    [["actor"], ["actor"], ["actor", "autoApproved", "status", "step"], ["actor", "autoApproved", "status", "step"]],
  );
  // Nor, from the notice Chebet had no phone or email for, that her final dues were settled.
  const ownerRows = (await ok(book, OWNER, "auditLog", [{ limit: 100 }])).rows;
  const settledNotice = ownerRows.find((row) => row.action === "hr.notice.no_contact" && row.detail?.kind === "exit_settlement");
  assert.deepEqual(Object.keys(viewerRows.find((row) => row.id === settledNotice.id).detail), ["actor"]);
  assert.doesNotMatch(await log.locator("main").innerText(), /exit_settlement/);
  await shot(log, "8-viewer-audit-log");
  await log.context().close();
  return page;
}

/** An extension's claim waits for the owner's OK, which posts it; the day's limit then holds the next. */
async function heldRunGivenItsOk(road, page) {
  const { book, call, openAs, accounts, cash } = road;
  await call("extInstall", [claimsPackage(key, "2026-07-20"), null]);
  const spentOn = accounts.find((account) => account.type === "expense");
  await call("extBind", ["x.claims", { till: cash.id, spent: spentOn.id, $dailyValueCap: CLAIM_LIMIT }]);
  await call("extSetEnabled", ["x.claims", true, "Checked the claims"]);
  // On cloud books another owner gives the switch-on its OK.
  await ok(book, PARTNER, "decideApproval", ["extension_activation", "x.claims", true, null]);
  // The desktop's sign-in was the Viewer's: the owner signs in again.
  await page.context().close();
  page = await openAs(OWNER, "/settings/extensions", "Your own lists and tasks");
  await page.getByRole("link", { name: "Open" }).click();
  await page.getByRole("heading", { level: 1, name: "Claims" }).waitFor({ timeout: 20_000 });
  const addClaim = async () => {
    await page.getByRole("button", { name: "Add claim" }).click();
    const form = page.getByRole("dialog");
    await form.getByLabel("Amount").fill(String(CLAIM / 100));
    await form.getByRole("button", { name: "Save" }).click();
    await form.waitFor({ state: "hidden" });
    await dismissToasts(page);
  };
  await addClaim();
  await page.goto("/settings/extensions?tab=runs");
  const runs = page.locator('[data-slot="wf-runs"] li');
  const claim = runs.filter({ hasText: "Claim 25.00" });
  await claim.getByText(new RegExp(`The OK posts KSh\\s?${CLAIM / 100}`)).waitFor({ timeout: 20_000 });
  await shot(page, "9-claim-held");
  await claim.getByRole("button", { name: "Give the OK" }).click();
  await page.getByText("Given the OK").waitFor();
  await claim.getByText("Done", { exact: false }).waitFor();
  const claimsPaid = async () => (await call("moneyHistory", [{ limit: 50 }])).rows.filter((row) => row.memo === "Claim").map((row) => Math.abs(row.amount));
  assert.deepEqual(await claimsPaid(), [CLAIM]);
  // 25.00 of the day's 30.00 is spent: a second 25.00 would pass it, so no OK is offered.
  await page.goto("/settings/extensions");
  await page.getByRole("link", { name: "Open" }).click();
  await page.getByRole("heading", { level: 1, name: "Claims" }).waitFor({ timeout: 20_000 });
  await addClaim();
  await page.goto("/settings/extensions?tab=runs");
  await runs.filter({ hasText: "Waiting for a person's OK" }).getByText(new RegExp(`The OK posts KSh\\s?${CLAIM / 100}`)).waitFor({ timeout: 20_000 });
  assert.equal(await page.getByRole("button", { name: "Give the OK" }).count(), 0);
  await shot(page, "10-claim-over-the-limit");
  assert.deepEqual(await claimsPaid(), [CLAIM]);
  return page;
}

/** The assistant finds the supplier's payments by name, voids the one entered twice, and the void is undone. */
async function assistantVoidUndone(road, page) {
  const { call, accounts, cash } = road;
  const supplier = await call("upsertContact", [{ name: SUPPLIER, kind: "supplier" }]);
  const fuel = accounts.find((account) => account.code === "6300");
  const diesel = () => call("recordMoney", [{ direction: "out", amount: DIESEL, moneyAccountId: cash.id, categoryAccountId: fuel.id, contactId: supplier.id, date: "2026-07-18", memo: "Diesel for the van" }]);
  const diesels = [await diesel(), await diesel()].map((entry) => entry.id);
  const service = assistantOf(fake.state);
  service.scripts.push({
    name: "doubled-diesel",
    steps: [
      { calls: [{ id: "who", name: "books.resolve", arguments: { kinds: ["contact"], text: SUPPLIER }, expect: { ok: true } }] },
      { calls: [{ id: "paid", name: "books.find", arguments: { entity: "entries", filter: { contactIds: ["{{who.candidates.0.id}}"], sort: { by: "date", descending: true } } }, expect: { ok: true } }] },
      { calls: [{ id: "change", name: "change.propose", arguments: { title: "Reverse the doubled diesel", operations: [{ op: "transaction.void", id: "{{paid.rows.0.id}}", reason: "Entered twice" }] }, expect: { ok: true } }] },
    ],
    answer: "{{paid.scope.total}} payments to that supplier; the reversal of one is {{change.status}}.",
  });
  useScript(fake.state, "doubled-diesel");
  await page.goto("/assistant");
  await page.getByRole("heading", { level: 1, name: "Assistant" }).waitFor({ timeout: 30_000 });
  // Names are not shared with the assistant: it finds the supplier by the name the owner
  // writes in the thread, never by guessing at the hidden one.
  const asked = `${SUPPLIER}'s diesel was entered twice: reverse one of them.`;
  await askInThread(page, asked);
  // A reversible void of this size is one the owner's policy lets apply at once.
  await page.getByText("2 payments to that supplier; the reversal of one is applied.").waitFor({ timeout: 30_000 });
  assertResultsAsExpected(service);
  const card = (name) => page.getByRole("article", { name, exact: true });
  const reversal = card("Reverse the doubled diesel");
  await reversal.getByText("Applied by the assistant").waitFor();
  // The amounts the change moves, apart from the balances its receipt gives after it.
  const moved = reversal.getByLabel("Amounts", { exact: true });
  const terms = await moved.getByRole("term").allInnerTexts();
  const amounts = await moved.getByRole("definition").allInnerTexts();
  assert.deepEqual(Object.fromEntries(terms.map((term, at) => [term, amounts[at]])), { "Cash on hand": ksh(DIESEL), [fuel.name]: `−${ksh(DIESEL)}` });
  await shot(page, "11-void-applied");
  const cashBalance = async () => (await call("balances", [{ to: "2026-07-20" }])).find((row) => row.accountId === cash.id)?.signed ?? 0;
  // Two diesels out, one put back, and the claim paid from the till.
  assert.equal(await cashBalance(), -2 * DIESEL + DIESEL - CLAIM);
  const reversalsOf = async (ids) => (await call("listEntries", [{ ids }])).filter((entry) => ids.includes(entry.reversesId));
  assert.equal((await reversalsOf(diesels)).length, 1, "one of the two diesels is reversed");
  await reversal.getByRole("button", { name: "Undo" }).click();
  const undo = card("Undo Reverse the doubled diesel");
  await undo.getByText("Undoes an earlier change.").waitFor();
  await undo.getByRole("button", { name: "Apply" }).click();
  await undo.getByText("Applied", { exact: true }).waitFor();
  await reversal.getByText("Undone").waitFor();
  assert.equal(await cashBalance(), -2 * DIESEL - CLAIM, "both diesels stand again");
  // The undo posts the voided diesel afresh, with its supplier.
  const onTheDay = await call("listEntries", [{ from: "2026-07-18", to: "2026-07-18" }]);
  const reversedIds = new Set(onTheDay.map((entry) => entry.reversesId).filter(Boolean));
  const standing = onTheDay.filter((entry) => entry.memo === "Diesel for the van" && !reversedIds.has(entry.id));
  assert.equal(standing.length, 2);
  for (const entry of standing) assert.ok(entry.lines.some((line) => line.contactId === supplier.id && line.amount === DIESEL), JSON.stringify(entry.lines));
  await shot(page, "12-void-undone");
  // Names are not shared with the assistant: beside the owner's own words, nothing the
  // device sent it names the supplier.
  const sent = fake.requests.filter((request) => request.path.startsWith("/api/assistant")).map((request) => JSON.stringify(request.body ?? "").replaceAll(asked, ""));
  assert.ok(sent.some((body) => diesels.every((id) => body.includes(id))), "the find's rows reached the service");
  for (const body of sent) assert.doesNotMatch(body, /Kiprono/i, body.slice(0, 300));
  return page;
}

test("one book through every mended road: statements, a daily leaver's final pay, health leave and cases kept, a held run's OK, the assistant's void undone", async () => {
  const { book, managerUser } = await setUpBook();
  const call = (method, args = []) => ok(book, OWNER, method, args);
  const openAs = (email, path, heading) => opener(harness, fake, book, BOOK)(email, path, heading, DESKTOP);
  const accounts = await call("listAccounts");
  const cash = accounts.find((account) => account.role === "cash");
  const road = { book, call, openAs, accounts, cash, hire: hirer(ok, book, OWNER, BOOK), managerUser };

  // The owner's page, past the background runners' start with what they asked answered.
  let page = await openAs(OWNER, "/money/import", "Import a statement");
  await page.clock.runFor(4_000);
  await page.settled();
  page = await statementsRead(road, page);
  page = await dailyLeaverPaidOnce(road, page);
  page = await healthLeaveKeptFromTheManager(road, page);
  page = await caseKeptFromTheViewer(road, page);
  page = await heldRunGivenItsOk(road, page);
  page = await assistantVoidUndone(road, page);
  // The cloud answers 404 for what these books never set up, and the frame's reads of the
  // owner's own leave and pay find no employee record for her (as on every cloud road).
  assert.deepEqual(page.problems.filter((problem) => !/status of 40[04]/.test(problem)), []);
});

// On other books, with the runners on: a supplier's invoice KRA lists is accepted as a bill
// from the tax page and told to KRA; Pendo, paid all of July on the 20th and leaving on the
// 21st, is settled with a final pay of nil that says once what to recover; and Kamau's sick
// days stand in the ledger HR reads without the sensitive grant, with no type or figure.
test("with the runners on, a KRA supplier invoice accepted, a final pay of nil and a health leave in HR's ledger each read as they are", async (t) => {
  const owner = "neema.owner@example.com";
  const hr = "otieno.were@example.com";
  const name = "Duka la Kila Kitu";
  fake.addUser({ email: owner, twoFactor: true, name: "Neema Wafula" });
  fake.addUser({ email: hr, name: "Otieno Were" });
  const book = fake.addBook({ owner, name, members: [{ email: hr, role: "staff", perms: ["people.view", "hr.view", "hr.edit"] }] });
  await setUpCloudBook(fake, book, { owner, name });
  for (const module of ["hr", "payroll", "final_dues", "approvals", "leave", "etims"]) await ok(book, owner, "setModuleEnabled", [module, true]);
  const call = (method, args = []) => ok(book, owner, method, args);
  const openAs = (email, path, heading) => opener(harness, fake, book, name)(email, path, heading, DESKTOP);
  const hire = hirer(ok, book, owner, name);
  // This computer is the books' fiscal device, and KRA lists one supplier invoice for them.
  await call("setBusinessProfile", [{ taxId: "P000111222Q", vatRegistered: true }]);
  harness.host.etims.script({ device: { tin: "P000111222Q" } });
  t.after(() => harness.host.etims.reset());
  const paper = {
    id: "P051234567X-00-MS-000417", supplierName: "Mombasa Stationers", supplierPin: "P051234567X", invoiceNumber: "MS-000417",
    date: "2026-07-06", total: 1_160_000, tax: 160_000, fetchedAt: "2026-07-20T06:00:00Z",
    raw: { id: "P051234567X-00-MS-000417", lines: [{ name: "Printer paper", quantity: 1, unitPrice: 1_160_000, total: 1_160_000, taxType: "B" }] },
  };
  await call("etimsSavePurchases", [[paper]]);

  let page = await openAs(owner, "/tax?view=shield", "Tax");
  await page.clock.runFor(4_000);
  await page.settled();
  const row = page.getByRole("region", { name: "Supplier invoices from KRA" }).locator("[data-slot=kra-purchase]").filter({ hasText: "Mombasa Stationers" });
  await row.getByRole("button", { name: "Accept" }).click({ timeout: 20_000 });
  const accepting = page.getByRole("dialog", { name: "Accept Mombasa Stationers's invoice" });
  await accepting.getByRole("combobox", { name: "Your item for Printer paper" }).click({ timeout: 20_000 });
  await page.getByRole("option", { name: "Not stock" }).click();
  await accepting.getByRole("combobox", { name: "Paid from" }).click();
  await page.getByRole("option", { name: "Not paid yet (supplier)" }).click();
  await accepting.getByRole("button", { name: "Accept" }).click();
  await page.getByText(/^Saved as bill BILL-\d{4}, to pay from Bills$/).waitFor({ timeout: 20_000 });
  await row.getByText("Accepted", { exact: true }).waitFor({ timeout: 20_000 });
  await shot(page, "r2-1-kra-invoice-accepted");
  const [bill] = (await call("listBills")).filter((one) => one.etimsPurchaseId === paper.id);
  assert.equal(bill.total, 1_160_000, "the bill is KRA's invoice, 11,600.00");
  assert.equal(harness.host.etims.accepted.get(paper.id).input.accept, true, "KRA was told");
  // KRA's own invoice backs the bill: nothing of it is at risk on the purchase check.
  await page.getByText("0 of 1 purchase checked").waitFor({ state: "detached", timeout: 20_000 });

  // Pendo is owed 15 of July's 23 working days, 30,000.00, against 46,000.00 paid on the 20th.
  const pendo = await hire("Pendo Akinyi", { basicPay: 4_600_000, startDate: "2026-07-01" });
  await hire("Chebet Rono", { basicPay: 4_600_000, startDate: "2026-07-01" });
  const july = await call("createPayrollRun", [{ period: "2026-07", frequency: "monthly", payDate: "2026-07-20", kind: "regular" }]);
  await call("approvePayrollRun", [july.id, { note: "Checked against the register" }]);
  const exit = await call("startExit", [{ employeeId: pendo, reason: "resignation", noticeGivenOn: "2026-07-14", lastDay: "2026-07-21", noticeMode: "worked", procedure: RESIGNATION_PROCEDURE, payee: null, overrides: [] }]);
  await call("submitExit", [{ id: exit.id, note: "Handover agreed" }]);
  await page.goto("/approvals");
  await page.getByRole("heading", { level: 1, name: "Approvals" }).waitFor({ timeout: 20_000 });
  await approveExitInInbox(page, "Resignation letter on file");
  const card = await settleExitFromCard(page, "Pendo Akinyi", "Neema Wafula");
  await card.getByText("The final period's salary comes to 30,000.00 and the standing runs and final pay pay 46,000.00: recover 16,000.00 apart.").waitFor({ timeout: 20_000 });
  assert.equal(await card.getByText(/16,000\.00/).count(), 1, "the salary paid ahead is said once");
  await shot(page, "r2-2-nil-final-pay-settled");
  const finalRun = await call("payrollRun", [(await call("getExit", [exit.id])).payrollRunId]);
  assert.equal(finalRun.entryId, null, "nothing moves, so nothing is posted");

  // Kamau's three sick days, read by HR without the sensitive grant.
  const kamau = await hire("Kamau Njoroge");
  await call("recordLeave", [{ employeeId: kamau, typeId: "lt:ke.sick", startDate: "2026-07-13", endDate: "2026-07-15", halfStart: false, halfEnd: false, reason: "Flu", attachmentId: null, expectedReturnDate: null, overrideNote: "Certificate seen" }]);
  await page.context().close();
  page = await openAs(hr, `/people/leave?tab=balances&employee=${kamau}`, "Leave");
  await page.clock.runFor(4_000);
  const ledger = page.getByRole("list", { name: "Leave ledger" });
  await ledger.locator("[data-slot=ledger-row]").first().waitFor({ timeout: 30_000 });
  assert.doesNotMatch(await ledger.innerText(), /Sick|Flu|3 days/i);
  await shot(page, "r2-3-hr-ledger-health-row");
  assert.deepEqual(page.problems.filter((problem) => !/status of 40[04]/.test(problem)), []);
  await page.context().close();
});
