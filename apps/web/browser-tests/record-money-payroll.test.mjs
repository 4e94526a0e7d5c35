// The record form's payroll choices in Chromium through the real engine, on a fixed day:
// a book with no pay run offers only the advances; a recorded run's net pay paid as
// "Net pay, everyone", its amount filled, a payment above what is owed held until it has
// a note, and undone from the toast; Salaries chosen while net pay is owed warns and
// switches to the run; a salary advance given and undone.
// Screenshots go to build/web-screenshots/record-payroll-*.png.
import assert from "node:assert/strict";
import { test } from "node:test";
import { harnessForFile, pageOnSetUpBook, screenshots } from "./helpers.mjs";
import { seedEmployees } from "./payroll-seeds.mjs";

const shot = screenshots("record-payroll");
const harness = await harnessForFile({ clock: "2026-05-29T07:00:00Z" });
const undoOf = (page, title) => page.getByRole("status").filter({ hasText: title }).getByRole("button", { name: "Undo" });

async function openOut(page) {
  await page.getByRole("button", { name: "Money out", exact: true }).click();
  const form = page.getByRole("dialog", { name: "Record money out" });
  await form.waitFor({ timeout: 20_000 });
  return form;
}

async function choose(page, form, search, option) {
  const picker = form.getByRole("combobox", { name: "What was it for?" });
  await picker.click();
  await picker.fill(search);
  await page.getByRole("option", { name: option }).first().click();
}

async function payrollBook(withRun) {
  return pageOnSetUpBook(harness, "/money", {
    prepare: async (call, businessId) => {
      await call("setModuleEnabled", ["payroll", true]);
      seedEmployees(harness, businessId, [
        ["emp-achieng", "Achieng Otieno", 5_000_000, "A123456789B"],
        ["emp-kamau", "Kamau Njoroge", 3_500_000, "A987654321C"],
      ]);
      if (!withRun) return;
      const run = await call("createPayrollRun", [{ period: "2026-05", frequency: "monthly", payDate: "2026-05-28", kind: "regular" }]);
      await call("approvePayrollRun", [run.id, null]);
    },
  });
}

test("net pay owed is paid as payroll, held above what is owed without a note, and undone", async () => {
  const { page, call } = await payrollBook(true);
  await page.setViewportSize({ width: 1280, height: 1000 });
  const [everyone] = (await call("payrollDue")).filter((row) => row.runId && row.payee.kind === "everyone");
  assert.ok(everyone.outstanding > 0, "the run owes net pay");
  const owed = `KSh ${(everyone.outstanding / 100).toLocaleString("en", { maximumFractionDigits: 2 })}`;

  // Salaries while net pay is owed: the warning switches to the run's own choice.
  let form = await openOut(page);
  await choose(page, form, "salar", /^Salaries & wages/);
  const warning = form.locator('[data-slot="salaries-warning"]');
  await warning.getByText(`${owed} net pay is still owed for ${everyone.label}. Paying it as Salaries books it twice.`).waitFor();
  await shot(page, "salaries-warning");
  await warning.getByRole("button", { name: "Record as payroll payment" }).click();
  await form.getByRole("combobox", { name: "What was it for?" }).and(page.locator(`[value="Net pay, everyone · ${everyone.label}"]`)).waitFor();
  // A payroll choice fills the amount owed and has no supplier, VAT or eTIMS.
  assert.equal(await form.getByRole("textbox", { name: "How much?" }).inputValue(), owed.replace("KSh ", ""));
  assert.equal(await form.locator('[data-slot="contact"]').count(), 0);
  assert.equal(await form.getByText("eTIMS invoice no. and supplier PIN").count(), 0);

  // More than is owed needs a note.
  await form.getByRole("textbox", { name: "How much?" }).fill(String(everyone.outstanding / 100 + 100));
  await form.getByText(`Above the ${owed} owed. Add a note.`).waitFor();
  await form.getByRole("button", { name: "Save to my books" }).click();
  await shot(page, "above-owed");
  assert.equal((await call("payrollDue")).find((row) => row.runId && row.payee.kind === "everyone").outstanding, everyone.outstanding, "nothing paid");
  await form.getByRole("textbox", { name: "How much?" }).fill(String(everyone.outstanding / 100));
  await form.getByRole("button", { name: "Save to my books" }).click();
  await form.waitFor({ state: "detached", timeout: 10_000 });
  await undoOf(page, `Saved: ${owed} · Net pay, everyone · ${everyone.label}`).waitFor({ timeout: 10_000 });
  assert.equal((await call("payrollDue")).filter((row) => row.runId && row.payee.kind === "everyone" && row.outstanding > 0).length, 0, "net pay is paid");
  await shot(page, "paid");
  await undoOf(page, `Saved: ${owed} · Net pay, everyone`).click();
  await page.getByText("Entry cancelled").waitFor({ timeout: 10_000 });
  assert.equal((await call("payrollDue")).find((row) => row.runId && row.payee.kind === "everyone").outstanding, everyone.outstanding, "owed again after the undo");

  // One employee's net pay, described with the run and what is owed.
  form = await openOut(page);
  await choose(page, form, "Net pay · Kamau", /^Net pay · Kamau Njoroge/);
  await shot(page, "one-employee");
  await page.keyboard.press("Escape");
});

test("a book without a run offers salary advances, given and undone", async () => {
  const { page, call } = await payrollBook(false);
  await page.setViewportSize({ width: 1280, height: 1000 });
  const form = await openOut(page);
  await form.getByRole("combobox", { name: "What was it for?" }).click();
  await page.getByRole("option", { name: /^Salary advance · Achieng Otieno/ }).waitFor({ timeout: 10_000 });
  assert.equal(await page.getByRole("option", { name: /^Net pay/ }).count(), 0, "nothing is owed");
  await page.getByRole("option", { name: /^Salary advance · Achieng Otieno/ }).getByText("Recovered from the next pay").waitFor();
  await shot(page, "advances");
  await page.getByRole("option", { name: /^Salary advance · Achieng Otieno/ }).click();
  await form.getByRole("textbox", { name: "How much?" }).fill("3,000");
  await form.getByRole("button", { name: "Save to my books" }).click();
  await form.waitFor({ state: "detached", timeout: 10_000 });
  await undoOf(page, "Saved: KSh 3,000 · Salary advance · Achieng Otieno").waitFor({ timeout: 10_000 });
  assert.deepEqual((await call("salaryAdvanceBalances")).map((row) => [row.employeeId, row.balance]), [["emp-achieng", 300_000]]);
  await undoOf(page, "Saved: KSh 3,000 · Salary advance").click();
  await page.getByText("Entry cancelled").waitFor({ timeout: 10_000 });
  assert.deepEqual((await call("salaryAdvanceBalances")).filter((row) => row.balance > 0), []);

  await page.setViewportSize({ width: 390, height: 844 });
  await openOut(page);
  await shot(page, "form-390");
});
