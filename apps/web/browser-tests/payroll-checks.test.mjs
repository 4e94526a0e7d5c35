// The payroll checks in Chromium through the real engine: two people paid to one M-PESA
// number written two ways are named above the pay runs and the employees; the pay runs
// list the remittance dates of this month's pay and the next two (the housing levy on the
// ninth working day, after Madaraka Day); and May's run, folded open, says what changed
// since April's: a pay rise dated back into April with its back pay, someone new and a
// leaver, the one paid the same not listed. Pages at 1360 and 390 px; screenshots go to
// build/web-screenshots/payroll-checks-*.png.
import assert from "node:assert/strict";
import { test } from "node:test";
import { DEVICE_BOOK_VIEWPORT, engineCall, harnessForFile, pageOnSetUpBook, screenshots } from "./helpers.mjs";
import { atBothWidths, hirer } from "./people-seeds.mjs";

const harness = await harnessForFile({ clock: "2026-05-20T07:00:00Z" });
const both = atBothWidths(screenshots("payroll-checks"));

test("shared pay details, the remittance dates, and what changed since the last run", async () => {
  const people = {};
  let may = null;
  const { page, businessId } = await pageOnSetUpBook(harness, "/payroll", {
    name: "Duka la Mishahara",
    viewport: DEVICE_BOOK_VIEWPORT,
    prepare: async (engine) => {
      for (const module of ["hr", "payroll"]) await engine("setModuleEnabled", [module, true]);
      const hire = hirer((_book, _owner, method, args) => engine(method, args), null, null, "Duka la Mishahara");
      people.achieng = await hire("Achieng Otieno", { record: { paymentMethod: { kind: "mpesa", number: "+254 712 345 678" } } });
      people.kamau = await hire("Kamau Njoroge", { record: { paymentMethod: { kind: "mpesa", number: "0712345678" } } });
      people.chebet = await hire("Chebet Kiprop");
      const april = await engine("createPayrollRun", [{ period: "2026-04", frequency: "monthly", payDate: "2026-04-28", kind: "regular" }]);
      await engine("approvePayrollRun", [april.id, null]);
      // After April was paid: Achieng's rise from 1 April, Chebet gone at April's end, Otieno new in May.
      await engine("recordEmployeeEvent", [{ employeeId: people.achieng, kind: "pay", effectiveDate: "2026-04-01", data: { basicPay: 3_600_000 }, note: "Promoted to shop lead" }]);
      await engine("recordEmployeeEvent", [{ employeeId: people.chebet, kind: "exit", effectiveDate: "2026-04-30", data: { reason: "resignation" }, note: "" }]);
      people.otieno = await hire("Otieno Ouma", { startDate: "2026-05-04" });
      may = await engine("createPayrollRun", [{ period: "2026-05", frequency: "monthly", payDate: "2026-05-28", kind: "regular" }]);
    },
  });
  const engine = (method, args = []) => engineCall(harness, businessId, method, args);
  await page.getByRole("heading", { level: 1, name: "Payroll" }).waitFor({ timeout: 20_000 });

  // Shared details: the one M-PESA number, whichever way it was written.
  const shared = page.locator("[data-slot=shared-pay-details]");
  await shared.getByText("Achieng Otieno, Kamau Njoroge share a M-PESA number ending 678.").waitFor({ timeout: 20_000 });
  await shared.getByText("People share pay details").waitFor();

  // The remittances of May, June and July's pay, PAYE first, the housing levy after.
  const dates = page.getByRole("list", { name: "Remittance dates" });
  const due = (text) => dates.locator("[data-slot=remittance]").filter({ hasText: text });
  await due("PAYE for May 2026 due").getByText("9 Jun 2026").waitFor({ timeout: 20_000 });
  await due("Housing levy for May 2026 due").getByText("12 Jun 2026").waitFor();
  await due("Housing levy for May 2026 due").getByText("Affordable Housing Act").waitFor();
  assert.equal(await dates.locator("[data-slot=remittance]").count(), 15);
  await page.getByRole("region", { name: "Remittance dates" }).scrollIntoViewIfNeeded();
  await both(page, "runs");
  await page.getByRole("tab", { name: "Employees" }).click();
  await shared.getByText("Achieng Otieno, Kamau Njoroge share a M-PESA number ending 678.").waitFor({ timeout: 20_000 });

  // May's run: what changed since April.
  await page.goto(`${new URL(page.url()).origin}/payroll/${may.id}`, { waitUntil: "load" });
  const report = await engine("payrollChangeReport", [{ runId: may.id }]);
  const since = page.getByRole("region", { name: `Since ${report.previousLabel}` });
  await since.getByText("3 people's pay changed").waitFor({ timeout: 30_000 });
  await since.getByRole("button", { name: "Show" }).click();
  const grid = since.getByRole("grid", { name: `Since ${report.previousLabel}` }).or(since.getByRole("table"));
  await grid.getByText("Achieng Otieno").waitFor({ timeout: 20_000 });
  await grid.getByText("New in this run").waitFor();
  await grid.getByText("Not in this run").waitFor();
  assert.equal(await grid.getByText("Kamau Njoroge").count(), 0, "paid the same: not listed");
  for (const header of ["Person", "Gross before", "Gross now", "Net now", "Pay items"]) await grid.getByText(header, { exact: true }).first().waitFor();
  assert.deepEqual(report.rows.map((row) => [row.name, row.kind]), [["Achieng Otieno", "changed"], ["Chebet Kiprop", "left"], ["Otieno Ouma", "joined"]]);
  assert.ok(report.arrears.length > 0, "the rise dated back into April gives back pay");
  await since.getByRole("list", { name: "Back pay" }).getByText(/^2026-04/).first().waitFor();
  await since.scrollIntoViewIfNeeded();
  await both(page, "since-april");
});
