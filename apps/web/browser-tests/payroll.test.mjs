// The payroll screens in Chromium through the real engine: an empty book (no employees, no
// runs), employees on the book, a month's run whose lines the engine works out, a line
// edited and overridden with its notes and the totals changed, an engine refusal (a run in
// a locked month), submitting and discarding, and the pages 390 px wide.
// Screenshots go to build/web-screenshots/payroll-*.png.
import assert from "node:assert/strict";
import { test } from "node:test";
import { engineCall, harnessForFile, screenshots, setUpDeviceBook, waitUntil } from "./helpers.mjs";
import { seedEmployees } from "./payroll-seeds.mjs";
import { pickDate } from "./sales-helpers.mjs";

const harness = await harnessForFile();
const shot = screenshots("payroll");
// Nairobi's date, which is the Kenyan book's today.
const TODAY = new Date(Date.now() + 3 * 3_600_000).toISOString().slice(0, 10);
const MONTH = TODAY.slice(0, 7);
const LAST_MONTH = (() => {
  const [y, m] = MONTH.split("-").map(Number);
  const d = new Date(Date.UTC(y, m - 2, 1));
  return d.toISOString().slice(0, 7);
})();
const longMonth = (month) => new Date(`${month}-01T00:00:00Z`).toLocaleDateString("en-GB", { month: "long", year: "numeric", timeZone: "UTC" });
const dialog = (page) => page.getByRole("dialog");

async function openBook(name) {
  const { page, businessId } = await setUpDeviceBook(harness, name, "2026-01-01");
  const engine = (method, args = []) => engineCall(harness, businessId, method, args);
  const origin = new URL(page.url()).origin;
  const go = async (path, heading = "Payroll") => {
    await page.goto(`${origin}${path}`, { waitUntil: "load" });
    await page.getByRole("heading", { level: 1, name: heading }).waitFor({ timeout: 20_000 });
  };
  return { page, engine, businessId, go };
}

test("an empty book, its employees, a month's run edited and overridden, a refusal, submitting and discarding", async () => {
  const { page, engine, businessId, go } = await openBook("Duka la Mshahara");

  // No employees: the empty states say what comes first; adding one is the hire on the people screens.
  await go("/payroll?tab=employees");
  await page.getByText("No employees yet").waitFor();
  assert.equal(await page.getByRole("link", { name: "Add employee" }).getAttribute("href"), "/people?hire=true", "adding an employee is the hire");
  assert.equal(await page.getByRole("button", { name: "Add employee" }).count(), 0, "no second way to add one");
  await shot(page, "empty-employees");
  await page.getByRole("tab", { name: "Pay runs" }).click();
  await page.getByText("No pay runs yet").waitFor();
  await page.getByText("Add employees first, then start a pay run.").waitFor();
  await shot(page, "empty-runs");

  seedEmployees(harness, businessId, [
    ["emp-achieng", "Achieng Otieno", 5_000_000, "A123456789B"],
    ["emp-kamau", "Kamau Njoroge", 3_500_000, null],
  ]);
  await go("/payroll?tab=employees");
  // The shared pay details alert names both; the row is the name alone.
  await page.getByText("Achieng Otieno", { exact: true }).first().waitFor();
  const grid = await page.getByRole("table").innerText();
  assert.match(grid, /Kamau Njoroge[\s\S]*Missing KRA PIN/);
  assert.match(grid, /KSh 50,000/);
  await shot(page, "employees");

  // A month's run: the engine works out both lines and the totals.
  await page.getByRole("tab", { name: "Pay runs" }).click();
  await page.getByRole("button", { name: "New pay run" }).click();
  await dialog(page).getByRole("button", { name: "Start run" }).click();
  await page.waitForURL((url) => /\/payroll\/[^/]+$/.test(url.pathname));
  await page.getByRole("heading", { level: 1, name: longMonth(MONTH) }).waitFor({ timeout: 20_000 });
  const runId = new URL(page.url()).pathname.split("/").pop();
  const created = await engine("payrollRun", [runId]);
  assert.equal(created.lines.length, 2);
  const totals = page.getByLabel("Totals");
  assert.match(await totals.innerText(), /Gross\s+KSh 85,000/);
  await shot(page, "run");
  await page.getByText("KSh 5,845.85").first().waitFor(); // Achieng's PAYE as the engine worked it out

  // Achieng's line: a raise needs a note (basic pay came from HR); a PAYE override needs its reason.
  await page.getByRole("row", { name: /Achieng Otieno/ }).click();
  const sheet = dialog(page);
  await sheet.getByLabel("Basic pay").fill("52,000");
  await sheet.getByRole("button", { name: "Add override" }).click();
  await sheet.getByRole("combobox", { name: "Figure 1" }).click();
  await page.getByRole("option", { name: "PAYE", exact: true }).click();
  await sheet.getByLabel("PAYE Amount").fill("6,000");
  // The engine's preview beside the form and its save both ask for the note first.
  await sheet.getByLabel("Result").getByText("Add a note to override the automatic HR figures").waitFor();
  await sheet.getByRole("button", { name: "Save line" }).click();
  await sheet.locator("[data-slot=refusal]").getByText("Add a note to override the automatic HR figures").waitFor();
  await shot(page, "line-checks");
  await sheet.getByLabel("Note for changing HR figures").fill("Raise agreed in the December review");
  await sheet.getByRole("button", { name: "Save line" }).click();
  await sheet.locator("[data-slot=refusal]").getByText("Add a reason for each override").waitFor();
  await sheet.getByLabel("PAYE Why").fill("Ruling on the housing benefit");
  await sheet.locator("[data-slot=refusal]").waitFor({ state: "detached" });
  // The preview beside the form is the engine's, with the override in force.
  await sheet.getByLabel("Result").getByText("KSh 6,000").waitFor();
  await shot(page, "line");
  await sheet.getByRole("button", { name: "Save line" }).click();
  await sheet.waitFor({ state: "hidden" });
  await page.getByRole("row", { name: /Achieng Otieno.*Overridden/ }).waitFor();
  await waitUntil(async () => /Gross\s+KSh 87,000/.test(await totals.innerText()));
  const edited = (await engine("payrollRun", [runId])).lines.find((line) => line.employee.id === "emp-achieng");
  assert.equal(edited.input.basicPay, 5_200_000);
  assert.equal(edited.input.hrNote, "Raise agreed in the December review");
  assert.deepEqual(edited.input.overrides, [{ figure: "paye", amount: 600_000, reason: "Ruling on the housing benefit" }]);
  assert.equal(edited.result.paye, 600_000);
  await shot(page, "run-edited");

  // Kamau taken off the run and added back: the same line, worked out afresh.
  const kamauLine = created.lines.find((line) => line.employee.id === "emp-kamau").id;
  await page.getByRole("row", { name: /Kamau Njoroge/ }).click();
  await dialog(page).getByRole("button", { name: "Remove from run" }).click();
  await page.getByRole("alertdialog").or(dialog(page).filter({ hasText: "Take Kamau Njoroge off this run?" })).last().getByRole("button", { name: "Remove from run" }).click();
  await page.getByRole("row", { name: /Kamau Njoroge/ }).waitFor({ state: "detached" });
  await waitUntil(async () => /Gross\s+KSh 52,000/.test(await totals.innerText()));
  await page.getByRole("button", { name: "Add employees" }).click();
  await dialog(page).getByRole("checkbox").waitFor();
  await shot(page, "add-employees");
  await dialog(page).getByRole("button", { name: "Add employees" }).click();
  await page.getByRole("row", { name: /Kamau Njoroge/ }).waitFor();
  assert.ok((await engine("payrollRun", [runId])).lines.some((line) => line.id === kamauLine), "the removed line comes back");
  await waitUntil(async () => /Gross\s+KSh 87,000/.test(await totals.innerText()));

  // The pay date moves a day earlier.
  await page.getByRole("button", { name: "Change pay date" }).click();
  const earlier = `${MONTH}-${String(Number(created.payDate.slice(8, 10)) - 1).padStart(2, "0")}`;
  await pickDate(page, dialog(page), "Pay date", earlier);
  await dialog(page).getByRole("button", { name: "Save" }).click();
  await waitUntil(async () => (await engine("payrollRun", [runId])).payDate === earlier);

  // A transport allowance on Kamau's line, an item of the user's own: no note needed.
  await page.getByRole("row", { name: /Kamau Njoroge/ }).click();
  await dialog(page).getByRole("button", { name: "Add pay item" }).click();
  await dialog(page).getByRole("combobox", { name: "Item 1" }).click();
  await page.getByRole("option", { name: "Transport allowance", exact: true }).click();
  await dialog(page).getByLabel("Transport allowance Amount").fill("3,000");
  await dialog(page).getByLabel("Result").getByText("KSh 38,000").waitFor();
  await dialog(page).getByRole("button", { name: "Save line" }).click();
  await dialog(page).waitFor({ state: "hidden" });
  await waitUntil(async () => /Gross\s+KSh 90,000/.test(await totals.innerText()));
  const kamau = (await engine("payrollRun", [runId])).lines.find((line) => line.employee.id === "emp-kamau");
  assert.deepEqual([kamau.input.items.map((item) => [item.definition.id, item.rate, item.unitsMilli]), kamau.itemAmounts], [[["transport", 300_000, 1000]], [300_000]]);

  // Submitting signs it off with the preparer's name.
  await page.getByRole("button", { name: "Submit" }).click();
  await shot(page, "submit-dialog");
  await dialog(page).getByRole("button", { name: "Submit" }).click();
  await dialog(page).getByText("Enter who prepared the run").waitFor();
  await dialog(page).getByLabel("Prepared by").fill("Wanjiru Kamau");
  await dialog(page).getByRole("button", { name: "Submit" }).click();
  await page.getByText(/Submitted by Wanjiru Kamau/).waitFor();
  assert.equal((await engine("payrollRun", [runId])).preparedBy, "Wanjiru Kamau");
  await shot(page, "submitted");

  // The settings: the engine keeps periods a year to 1–366; a pay item of the book's own.
  await go("/payroll?tab=settings");
  const weekly = page.getByLabel("Weekly pay periods a year");
  await weekly.fill("367");
  await page.getByRole("form", { name: "Payroll settings" }).getByRole("button", { name: "Save" }).click();
  await page.getByText("Choose 1–366 periods per year", { exact: true }).first().waitFor();
  assert.equal((await engine("payrollSettings")).weeklyPeriods, 52);
  await weekly.fill("53");
  await page.getByRole("form", { name: "Payroll settings" }).getByRole("button", { name: "Save" }).click();
  await waitUntil(async () => (await engine("payrollSettings")).weeklyPeriods === 53);
  await page.getByRole("button", { name: "Add pay item" }).click();
  await dialog(page).getByLabel("Name").fill("Lunch allowance");
  await dialog(page).getByRole("button", { name: "Save" }).click();
  await page.getByRole("cell", { name: "Lunch allowance", exact: true }).waitFor();
  const lunch = (await engine("payrollPayItems")).find((item) => item.name === "Lunch allowance");
  assert.deepEqual([lunch.id, lunch.kind, lunch.taxable, lunch.active], ["custom:lunch_allowance", "earning", true, true]);
  await shot(page, "settings");

  // The engine's refusal: a run whose pay date falls in a locked month.
  const lastDay = new Date(Date.UTC(Number(MONTH.slice(0, 4)), Number(MONTH.slice(5, 7)) - 1, 0)).toISOString().slice(0, 10);
  await engine("setLockDate", [lastDay, "Closed"]);
  await go("/payroll");
  await page.getByRole("button", { name: "New pay run" }).click();
  await dialog(page).getByRole("combobox", { name: "Payroll month" }).click();
  await page.getByRole("option", { name: longMonth(LAST_MONTH) }).click();
  await dialog(page).getByRole("button", { name: "Start run" }).click();
  await dialog(page).getByText(/Your books are closed up to/).waitFor();
  await shot(page, "refusal");
  await dialog(page).getByRole("button", { name: "Cancel" }).click();
  assert.equal((await engine("payrollRuns")).length, 1, "the refused run was not made");

  // A one-off run discarded: it leaves the list.
  const oneOff = await engine("createPayrollRun", [{ period: MONTH, frequency: "monthly", payDate: TODAY, kind: "oneOff" }]);
  await go(`/payroll/${oneOff.id}`, `${longMonth(MONTH)} · One-off payment`);
  await page.getByRole("button", { name: "Discard" }).click();
  await dialog(page).getByRole("textbox").fill("Paid with the month's run instead");
  await dialog(page).getByRole("button", { name: "Discard" }).click();
  await page.waitForURL((url) => url.pathname === "/payroll" || url.pathname === "/payroll/");
  await page.getByRole("heading", { level: 1, name: "Payroll" }).waitFor();
  assert.deepEqual((await engine("payrollRuns")).map((run) => run.id), [runId]);
  await page.getByText("Submitted").first().waitFor();
  await shot(page, "runs");

  // 390 px: the lines and the runs as cards.
  await page.setViewportSize({ width: 390, height: 844 });
  await go(`/payroll/${runId}`, longMonth(MONTH));
  await page.getByText("Kamau Njoroge", { exact: true }).first().waitFor();
  await shot(page, "run-390");
  await page.getByText("Achieng Otieno", { exact: true }).first().click();
  await dialog(page).getByText("Ruling on the housing benefit").or(dialog(page).getByLabel("PAYE Why")).first().waitFor();
  await shot(page, "line-390");
  await go("/payroll?tab=employees");
  // The shared pay details alert names Kamau too; the card is the name alone.
  await page.getByText("Kamau Njoroge", { exact: true }).first().waitFor();
  await shot(page, "employees-390");
  assert.deepEqual(page.problems, []);
});
