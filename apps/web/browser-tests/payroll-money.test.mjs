// A pay run's money in Chromium through the real engine: a salary advance given, a run
// refused in a locked month, a run approved and recorded (its journal balances), the
// M-PESA and bank files, one employee paid and the payment undone, PAYE settled, the
// advance recovered, a payslip, every payslip of the run and the P9 card as PDF, and the reversal opening its copy;
// the pages 390 px wide. Screenshots go to build/web-screenshots/payroll-money-*.png.
import assert from "node:assert/strict";
import { test } from "node:test";
import { engineCall, harnessForFile, screenshots, setUpDeviceBook, waitUntil } from "./helpers.mjs";
import { seedEmployees, seedHeldPayDetails } from "./payroll-seeds.mjs";

const harness = await harnessForFile();
const shot = screenshots("payroll-money");
// Nairobi's date, which is the Kenyan book's today.
const TODAY = new Date(Date.now() + 3 * 3_600_000).toISOString().slice(0, 10);
const MONTH = TODAY.slice(0, 7);
const LAST_MONTH = (() => {
  const [y, m] = MONTH.split("-").map(Number);
  return new Date(Date.UTC(y, m - 2, 1)).toISOString().slice(0, 7);
})();
const longMonth = (month) => new Date(`${month}-01T00:00:00Z`).toLocaleDateString("en-GB", { month: "long", year: "numeric", timeZone: "UTC" });
const dialog = (page) => page.getByRole("dialog");

/** The bytes of the file a click saves, through the desktop's save dialog. */
async function saved(name, click) {
  harness.host.files.nextChoice = { name };
  await click();
  await waitUntil(() => harness.host.files.written.has(name));
  return Buffer.from(harness.host.files.written.get(name));
}

test("a run recorded, paid by M-PESA and bank files, PAYE settled, an advance recovered, payslips, the P9 card and a reversal", async () => {
  const { page, businessId } = await setUpDeviceBook(harness, "Duka la Malipo", "2026-01-01");
  const engine = (method, args = []) => engineCall(harness, businessId, method, args);
  const origin = new URL(page.url()).origin;
  const go = async (path, heading = "Payroll") => {
    await page.goto(`${origin}${path}`, { waitUntil: "load" });
    await page.getByRole("heading", { level: 1, name: heading }).waitFor({ timeout: 20_000 });
  };
  seedEmployees(harness, businessId, [
    ["emp-achieng", "Achieng Otieno", 5_000_000, "A123456789B", { identityNumber: "22334455" }],
    ["emp-kamau", "Kamau Njoroge", 3_500_000, "A987654321C", { identityNumber: "11223344", paymentMethod: { kind: "bank", bank: "Equity", branch: "Moi Avenue", account: "0123456789", accountName: "Kamau Njoroge" } }],
  ]);

  // A salary advance to Kamau, recovered from his next pay.
  await go("/payroll?tab=employees");
  await page.getByRole("button", { name: "Give advance" }).click();
  await dialog(page).getByRole("button", { name: "Give advance" }).click();
  await dialog(page).locator("[data-slot=refusal]").getByText("Choose the employee").waitFor();
  await dialog(page).getByRole("combobox", { name: "Employee" }).click();
  await page.getByRole("option", { name: "Kamau Njoroge" }).click();
  await dialog(page).getByLabel("Amount").fill("5,000");
  await shot(page, "advance");
  await dialog(page).getByRole("button", { name: "Give advance" }).click();
  await dialog(page).waitFor({ state: "hidden" });
  const advancesCard = page.getByLabel("Salary advances");
  await advancesCard.getByText("Balance KSh 5,000").waitFor();
  assert.deepEqual((await engine("salaryAdvanceBalances")).map((b) => [b.employeeId, b.balance]), [["emp-kamau", 500_000]]);

  // A draft one-off run far back, made before the books are locked: the tax screen
  // offers its month, though it adds no PAYE until recorded.
  const oldDraft = await engine("createPayrollRun", [{ period: "2025-06", frequency: "adHoc", payDate: "2025-06-20", kind: "oneOff" }]);

  // A run whose pay date falls in a locked month: the engine's words, in the dialog.
  const locked = await engine("createPayrollRun", [{ period: LAST_MONTH, frequency: "monthly", payDate: `${LAST_MONTH}-25`, kind: "regular" }]);
  const lastDay = new Date(Date.UTC(Number(MONTH.slice(0, 4)), Number(MONTH.slice(5, 7)) - 1, 0)).toISOString().slice(0, 10);
  await engine("setLockDate", [lastDay, "Closed"]);
  await go(`/payroll/${locked.id}`, longMonth(LAST_MONTH));
  await page.getByRole("button", { name: "Approve and record" }).click();
  await dialog(page).getByLabel("Approved by").fill("Wanjiru Kamau");
  await dialog(page).getByRole("button", { name: "Approve and record" }).click();
  const refused = dialog(page).locator("[data-slot=refusal]");
  await refused.waitFor();
  await shot(page, "record-refused");
  const refusal = await refused.innerText();
  assert.doesNotMatch(refusal, /Something went wrong/);
  await dialog(page).getByRole("button", { name: "Go back" }).click();
  assert.equal((await engine("payrollRun", [locked.id])).entryId, null, "nothing posted in the locked month");
  // The refused draft planned the advance's recovery; given up, this month's run takes it.
  await engine("discardPayrollRun", [locked.id, "Paid outside the books"]);

  // This month's run carries the advance's recovery on Kamau's line.
  const run = await engine("createPayrollRun", [{ period: MONTH, frequency: "monthly", payDate: TODAY, kind: "regular" }]);
  const kamauLine = run.lines.find((line) => line.employee.id === "emp-kamau");
  assert.ok(kamauLine.input.items.some((item) => item.definition.treatment === "advance"), "the advance is recovered on the run");
  // Runs need an approval step; nobody else submitted this one, so approving it is one's own.
  await engine("savePayrollSettings", [{ ...(await engine("payrollSettings")), approvalRequired: true }]);
  await go(`/payroll/${run.id}`, longMonth(MONTH));
  await shot(page, "draft");
  await page.getByRole("button", { name: "Approve and record" }).click();
  await dialog(page).getByLabel("Approved by").fill("Wanjiru Kamau");
  await dialog(page).getByRole("button", { name: "Approve and record" }).click();
  const own = dialog(page).getByRole("checkbox", { name: /approve it myself/ });
  await own.waitFor();
  assert.equal(await dialog(page).getByRole("button", { name: "Approve and record" }).isDisabled(), true);
  await shot(page, "own-approval");
  await own.check();
  await dialog(page).getByRole("button", { name: "Approve and record" }).click();
  await dialog(page).waitFor({ state: "hidden" });
  await page.getByText(/Recorded by Wanjiru Kamau/).waitFor();
  const recorded = await engine("payrollRun", [run.id]);
  assert.ok(recorded.entryId);
  const entries = await engine("listEntries", [{}]).catch(() => engine("listEntries", []));
  const list = Array.isArray(entries) ? entries : entries.entries ?? entries.items ?? [];
  const entry = list.find((e) => (e.id ?? e.meta?.id) === recorded.entryId);
  assert.ok(entry, "the run's journal entry is in the book");
  const lines = entry.lines ?? entry.draft?.lines;
  assert.equal(lines.reduce((sum, line) => sum + line.amount, 0), 0, "the journal balances");
  assert.ok(recorded.lines.find((l) => l.employee.id === "emp-kamau").itemAmounts.some((a) => a === 500_000), "KSh 5,000 recovered from Kamau");
  assert.equal((await engine("salaryAdvanceBalances")).find((b) => b.employeeId === "emp-kamau")?.balance ?? 0, 0, "the advance is recovered");
  const balancesCard = page.getByRole("table", { name: "Balances" });
  await balancesCard.getByText("PAYE").first().waitFor();
  await shot(page, "recorded");

  // The M-PESA bulk file and the bank file, as the engine wrote them.
  await page.getByRole("button", { name: "Files" }).click();
  const mpesa = await saved("mpesa.csv", () => page.getByRole("menuitem", { name: "M-PESA bulk file" }).click());
  assert.match(mpesa.toString("utf8"), /^Mobile Number,/);
  assert.match(mpesa.toString("utf8"), /254712345678/);
  await page.getByRole("button", { name: "Files" }).click();
  await page.getByRole("menuitem", { name: "Bank file" }).click();
  await shot(page, "bank-file");
  // Kamau's new bank details wait for a second person: the file holds his pay until confirmed.
  seedHeldPayDetails(harness, businessId, "emp-kamau");
  const held = await saved("bank-held.csv", () => dialog(page).getByRole("button", { name: "Download" }).click());
  assert.doesNotMatch(held.toString("utf8"), /0123456789/);
  const heldDialog = page.getByRole("dialog", { name: "Payments held" });
  await heldDialog.getByText("Kamau Njoroge").waitFor();
  await heldDialog.getByRole("button", { name: "Confirm new details" }).click();
  await heldDialog.locator("[data-slot=refusal]").getByText("Say how you checked the new details").waitFor();
  await heldDialog.getByLabel("How you checked the new details").fill("Called Kamau on his known number");
  await shot(page, "held");
  await heldDialog.getByRole("button", { name: "Confirm new details" }).click();
  await heldDialog.getByText("Confirmed", { exact: true }).waitFor();
  await heldDialog.getByRole("button", { name: "Close" }).first().click();
  await heldDialog.waitFor({ state: "hidden" });
  await page.getByRole("button", { name: "Files" }).click();
  await page.getByRole("menuitem", { name: "Bank file" }).click();
  const bank = await saved("bank.csv", () => dialog(page).getByRole("button", { name: "Download" }).click());
  assert.match(bank.toString("utf8"), /0123456789/);
  assert.doesNotMatch(bank.toString("utf8"), /254712345678/, "M-PESA pay stays out of the bank file");
  // The returns as the engine wrote them, without a byte order mark (iTax refuses a P10
  // upload that starts with one); the lines, for a spreadsheet, with one.
  for (const [item, name, start] of [
    ["PAYE return (P10)", "p10.csv", /^A123456789B,Achieng Otieno,Resident/],
    ["NSSF return", "nssf.csv", /^PAYROLL NUMBER,SURNAME/],
    ["SHIF return", "shif.csv", /^ID Number,Employee Name,SHA Number/],
    ["Housing levy return", "ahl.csv", /^Member Number \(ID Number\),Member Name/],
    ["Lines (CSV)", "lines.csv", /^\uFEFFperiod,/],
  ]) {
    await page.getByRole("button", { name: "Files" }).click();
    const file = await saved(name, () => page.getByRole("menuitem", { name: item }).click());
    assert.match(file.toString("utf8"), start, item);
  }

  // Achieng paid through M-PESA, the payment undone, and paid again.
  const mpesaAccount = (await engine("listAccounts")).find((a) => a.role === "mobileMoney");
  await balancesCard.getByRole("button", { name: "Pay Achieng Otieno" }).click();
  if (mpesaAccount) {
    await dialog(page).getByRole("combobox", { name: "Paid from" }).click();
    await page.getByRole("option", { name: new RegExp(mpesaAccount.name.replace(/[-/\\^$*+?.()|[\]{}]/g, "\\$&"), "i") }).first().click();
  }
  await shot(page, "pay");
  await dialog(page).getByRole("button", { name: "Pay", exact: true }).click();
  await dialog(page).waitFor({ state: "hidden" });
  const achiengOwed = async () => (await engine("payrollBalances", [run.id])).find((b) => b.employeeId === "emp-achieng").outstanding;
  await waitUntil(async () => (await achiengOwed()) === 0);
  const paymentsList = page.getByRole("list", { name: "Payments" });
  await paymentsList.getByRole("button", { name: "Undo" }).click();
  await dialog(page).getByRole("button", { name: "Undo", exact: true }).click();
  await dialog(page).waitFor({ state: "hidden" });
  await paymentsList.getByText("Undone").waitFor();
  assert.ok((await achiengOwed()) > 0, "the undone payment is owed again");

  // PAYE settled from the bank account.
  await balancesCard.getByRole("button", { name: "Settle PAYE" }).click();
  await dialog(page).getByRole("button", { name: "Settle", exact: true }).click();
  await dialog(page).waitFor({ state: "hidden" });
  await waitUntil(async () => (await engine("payrollBalances", [run.id])).find((b) => b.liability === "payePayable").outstanding === 0);
  await shot(page, "settled");

  // Home: the net pay still owed and the deductions left to remit; the tax screen's PAYE from the run.
  await page.goto(`${origin}/`, { waitUntil: "load" });
  await page.getByText("Net pay still owed on 1 payroll run").waitFor({ timeout: 20_000 });
  await page.getByText(/PAYE and deductions for \w+ to remit/).waitFor();
  await shot(page, "home");
  await page.goto(`${origin}/tax`, { waitUntil: "load" });
  const payeCard = page.locator("[data-slot=paye-card]");
  await payeCard.getByText("KSh 7,698.98").waitFor({ timeout: 20_000 });
  await payeCard.getByText("From the recorded pay runs of this period.").waitFor();
  const payRuns = payeCard.getByRole("list", { name: "Pay runs of this period" });
  const runRow = payRuns.getByRole("link");
  assert.equal(await runRow.count(), 1, "the month's one recorded run");
  assert.match(await runRow.innerText(), new RegExp(`^Payroll ${run.label.replace(/[-/\\^$*+?.()|[\]{}]/g, "\\$&")} · Due \\S.*$`));
  await payeCard.getByRole("combobox", { name: "PAYE period" }).click();
  const offered = (await page.getByRole("option").allInnerTexts()).map((text) => text.trim());
  assert.equal(offered[0], longMonth(MONTH), "the current month first");
  assert.equal(offered.at(-1), longMonth("2025-06"), "a month of a pay run, however far back");
  await shot(page, "tax-paye");
  await page.getByRole("option", { name: longMonth("2025-06") }).click();
  await payeCard.getByText("No recorded payroll for this period.").waitFor();
  assert.equal(await payRuns.count(), 0, "a draft is not listed");
  await engine("discardPayrollRun", [oldDraft.id, "Made by mistake"]);
  await payeCard.getByRole("combobox", { name: "PAYE period" }).click();
  await page.getByRole("option", { name: longMonth(MONTH) }).click();
  await runRow.click();
  await page.getByRole("heading", { level: 1, name: longMonth(MONTH) }).waitFor({ timeout: 20_000 });

  // A payslip from Achieng's line, and every payslip at once.
  await page.locator("tr[data-row-index]", { hasText: "Achieng Otieno" }).click();
  const slip = await saved("payslip.pdf", () => dialog(page).getByRole("button", { name: "Payslip (PDF)" }).click());
  assert.equal(slip.subarray(0, 4).toString("latin1"), "%PDF");
  assert.ok(slip.length > 500);
  await dialog(page).getByRole("button", { name: "Cancel" }).click();
  // Every payslip of the run in one PDF, a page each, from one call for the whole run.
  const asked = (method) => harness.host.calls.filter((call) => call.command === "db_request" && call.args?.method === method).length;
  const [pagesAsked, singlesAsked] = [asked("payrollRunPayslips"), asked("payrollPayslip")];
  await page.getByRole("button", { name: "Files" }).click();
  await page.getByRole("menuitem", { name: "All payslips (PDF)" }).waitFor();
  await shot(page, "files");
  const slips = await saved("payslips.pdf", () => page.getByRole("menuitem", { name: "All payslips (PDF)" }).click());
  assert.equal(slips.subarray(0, 4).toString("latin1"), "%PDF");
  assert.deepEqual([asked("payrollRunPayslips") - pagesAsked, asked("payrollPayslip") - singlesAsked], [1, 0]);
  const slipsText = slips.toString("latin1");
  assert.equal(slipsText.match(/\/Type \/Page\b/g)?.length, 2, "a page for each of the two employees");
  // Each page names its employee, in the lines every payslip is printed with.
  for (const name of ["Achieng Otieno", "Kamau Njoroge"]) assert.ok(slipsText.includes(`(Employee: ${name})`), name);
  // The pay date as every screen writes a day, never the ISO form.
  const payDay = new Intl.DateTimeFormat("en-KE", { day: "numeric", month: "short", year: "numeric", timeZone: "UTC" }).format(new Date(`${TODAY}T00:00:00Z`));
  assert.ok(slipsText.includes(`(Pay date: ${payDay})`), `the payslip says "Pay date: ${payDay}"`);
  assert.ok(!slipsText.includes(`Pay date: ${TODAY}`));

  // The P9 card of the year, as PDF and as the engine's CSV.
  await go("/payroll?tab=employees");
  await page.getByRole("button", { name: "P9 card" }).click();
  await shot(page, "p9");
  const p9 = await saved("p9.pdf", () => dialog(page).getByRole("button", { name: "PDF" }).click());
  assert.equal(p9.subarray(0, 4).toString("latin1"), "%PDF");
  const p9csv = await saved("p9.csv", () => dialog(page).getByRole("button", { name: "CSV" }).click());
  assert.match(p9csv.toString("utf8"), /^employeeId,name,kraPin,/, "the P9 data as the engine wrote it, no byte order mark");
  assert.match(p9csv.toString("utf8"), /Achieng Otieno/);
  await dialog(page).getByLabel("Year").fill("2019");
  await dialog(page).getByRole("button", { name: "PDF" }).click();
  await dialog(page).locator("[data-slot=refusal]").waitFor();
  await dialog(page).getByRole("button", { name: "Cancel" }).click();
  await shot(page, "employees");

  // 390 px: the recorded run with its balances.
  await page.setViewportSize({ width: 390, height: 844 });
  await go(`/payroll/${run.id}`, longMonth(MONTH));
  await balancesCard.getByText("Kamau Njoroge").waitFor();
  await shot(page, "recorded-390");
  await page.setViewportSize({ width: 1280, height: 900 });

  // Reversing opens the draft copy.
  await go(`/payroll/${run.id}`, longMonth(MONTH));
  await page.getByRole("button", { name: "Reverse" }).click();
  await dialog(page).getByRole("button", { name: "Reverse" }).click();
  await page.waitForURL((url) => url.pathname !== `/payroll/${run.id}` && /\/payroll\/[^/]+$/.test(url.pathname));
  const copyId = new URL(page.url()).pathname.split("/").pop();
  const copy = await engine("payrollRun", [copyId]);
  assert.deepEqual([copy.status, copy.copiedFrom], ["draft", run.id]);
  assert.ok((await engine("payrollRun", [run.id])).reversalEntryId);
  await page.getByRole("button", { name: "Approve and record" }).waitFor();
  await page.getByRole("link", { name: "Copy of an earlier run" }).waitFor();
  await shot(page, "reversed-copy");
  assert.deepEqual(page.problems, []);
});
