// Compliance and reminders in Chromium through the real engine: an empty book with no
// duties and no reminders, a book with two hires reminded of their contracts and of
// the missing WIBA cover and DOSHS registration, a WIBA record added so that
// `wiba_missing` goes, an expiry before the start refused beside its field, the Home
// screen's people card, and the pages 390 px wide. Screenshots go to
// build/web-screenshots/people-compliance-*.png.
import assert from "node:assert/strict";
import { test } from "node:test";
import { engineCall, harnessForFile, screenshots, setUpDeviceBook } from "./helpers.mjs";
import { dismissToasts, pickDate } from "./sales-helpers.mjs";

const harness = await harnessForFile();
const shot = screenshots("people-compliance");
const dialog = (page) => page.getByRole("dialog");

async function hire(page, name) {
  await page.getByRole("button", { name: "Hire" }).first().click();
  const form = dialog(page).filter({ hasText: "Hire someone" });
  await form.getByLabel("Full name").fill(name);
  await form.getByLabel("Basic pay").fill("40,000");
  await form.getByLabel("M-PESA number").fill("0712345678");
  await form.getByRole("button", { name: "Hire", exact: true }).click();
  await page.getByRole("heading", { level: 1, name }).waitFor({ timeout: 20_000 });
  await dismissToasts(page);
}

test("reminders and compliance from an empty book to WIBA cover on file, at 1360 and 390 px", async () => {
  const { page, businessId } = await setUpDeviceBook(harness, "Duka la Haki", "2026-01-01");
  const engine = (method, args = []) => engineCall(harness, businessId, method, args);
  const origin = new URL(page.url()).origin;
  const go = async (path, heading) => {
    await page.goto(`${origin}${path}`, { waitUntil: "load" });
    await page.getByRole("heading", { level: 1, name: heading }).waitFor({ timeout: 20_000 });
  };
  const reminders = page.getByRole("region", { name: "Reminders" });
  const duties = page.getByRole("region", { name: "Duties" });
  const records = page.getByRole("region", { name: "Records" });

  // Nobody employed: no duty and nothing to be reminded of.
  await go("/people", "People");
  await reminders.getByText("Nothing due in the next 90 days").waitFor();
  await page.getByRole("link", { name: "Compliance" }).click();
  await page.getByRole("heading", { level: 1, name: "Compliance" }).waitFor();
  await duties.getByText("0 people employed").waitFor();
  await duties.getByText("Every duty for your headcount is met").waitFor();
  await records.getByText("No compliance records yet").waitFor();
  await shot(page, "empty");

  // Two hires: each one's contract, and the employer's cover and registration.
  await go("/people", "People");
  await hire(page, "Achieng Otieno");
  await go("/people", "People");
  await hire(page, "Kamau Njoroge");
  await go("/people", "People");
  await reminders.locator("[data-code=wiba_missing]").getByText("Record the WIBA work-injury cover. It is required from the first employee.").waitFor();
  await reminders.locator("[data-code=wiba_missing]").getByText("Law: WIBA s.7").waitFor();
  await reminders.locator("[data-code=doshs_missing]").waitFor();
  await reminders.getByText(/Achieng Otieno has no signed contract/).waitFor();
  await shot(page, "reminders");

  // The WIBA cover added from the compliance page: the duty and the reminder go.
  await reminders.getByRole("link", { name: "Compliance" }).click();
  await duties.getByText("2 people employed").waitFor();
  await duties.locator("[data-code=wiba]").getByText("Keep work-injury insurance on file").waitFor();
  await records.getByRole("button", { name: "Add record" }).click();
  const add = dialog(page).filter({ hasText: "Add record" });
  await add.getByLabel(/Insurer or office/).fill("Jubilee Insurance");
  await add.getByLabel(/Policy or registration number/).fill("WIBA-2026-001");
  await pickDate(page, add, "Cover starts Optional", "2026-01-01");
  await shot(page, "add-record");
  await add.getByRole("button", { name: "Save", exact: true }).click();
  await records.getByText("Jubilee Insurance · WIBA-2026-001").waitFor();
  await dismissToasts(page);
  await duties.locator("[data-code=doshs]").waitFor();
  assert.equal(await duties.locator("[data-code=wiba]").count(), 0);
  const [saved] = await engine("hrComplianceRecords");
  assert.deepEqual([saved.kind, saved.startsOn, saved.expiresOn, saved.archived], ["wiba", "2026-01-01", null, false]);
  await shot(page, "record-saved");

  // A cover that would end before it starts is refused beside its end, and nothing changes.
  await records.getByRole("button", { name: "Edit WIBA work-injury cover" }).click();
  const edit = dialog(page).filter({ hasText: "Edit record" });
  await pickDate(page, edit, "Cover ends Optional", "2025-12-31");
  await edit.getByRole("button", { name: "Save", exact: true }).click();
  await edit.getByText("Expiry must be on or after the start date").waitFor();
  await shot(page, "edit-refused");
  assert.equal((await engine("hrComplianceRecords"))[0].expiresOn, null);
  await edit.getByRole("button", { name: "Cancel" }).click();

  await go("/people", "People");
  await reminders.locator("[data-code=doshs_missing]").waitFor();
  assert.equal(await reminders.locator("[data-code=wiba_missing]").count(), 0);
  assert.equal((await engine("hrReminders", [{}])).some((reminder) => reminder.code === "wiba_missing"), false);

  // Home: the people card from the one people reply.
  await go("/", /Good (morning|afternoon|evening)/);
  const card = page.locator("[data-tile=people]");
  await card.getByText(/2 people employed/).waitFor();
  await card.getByText("Register the workplace with DOSHS.").waitFor();
  await shot(page, "home");

  // 390 px.
  await page.setViewportSize({ width: 390, height: 844 });
  await card.getByText(/2 people employed/).waitFor();
  await shot(page, "home-390");
  await go("/people", "People");
  await reminders.locator("[data-code=doshs_missing]").waitFor();
  await shot(page, "reminders-390");
  await go("/people/compliance", "Compliance");
  await records.getByText("Jubilee Insurance · WIBA-2026-001").waitFor();
  await shot(page, "compliance-390");
});
