// Checklists in Chromium through the real engine: someone hired through the form gets
// the default onboarding tasks on their profile and one is marked done; on the people
// page the used onboarding checklist is edited, the engine's refusal stays in the
// editor, and the save makes version 2 beside the archived first one; the new version
// is started from the profile; and the pages 390 px wide. Screenshots go to
// build/web-screenshots/people-checklists-*.png.
import assert from "node:assert/strict";
import { test } from "node:test";
import { engineCall, harnessForFile, screenshots, setUpDeviceBook } from "./helpers.mjs";
import { dismissToasts } from "./sales-helpers.mjs";

const harness = await harnessForFile({ clock: "2026-03-02T06:00:00Z" });
const shot = screenshots("people-checklists");

test("a hire's onboarding tasks, one done, a used checklist saved as its next version, and 390 px", async () => {
  const { page, businessId } = await setUpDeviceBook(harness, "Duka la Kazi", "2026-01-01");
  const engine = (method, args = []) => engineCall(harness, businessId, method, args);
  const origin = new URL(page.url()).origin;
  await page.goto(`${origin}/people`, { waitUntil: "load" });
  await page.getByRole("heading", { level: 1, name: "People" }).waitFor({ timeout: 20_000 });

  await page.getByRole("button", { name: "Hire" }).first().click();
  const form = page.getByRole("dialog").filter({ hasText: "Hire someone" });
  await form.getByLabel("Full name").fill("Achieng Otieno");
  await form.getByLabel("Basic pay").fill("40,000");
  await form.getByLabel("M-PESA number").fill("0712345678");
  await form.getByRole("button", { name: "Hire", exact: true }).click();
  await page.getByRole("heading", { level: 1, name: "Achieng Otieno" }).waitFor({ timeout: 20_000 });
  await dismissToasts(page);

  const tasks = page.getByRole("region", { name: "Tasks" });
  await tasks.getByText("Register with NSSF").waitFor();
  assert.equal(await tasks.getByRole("listitem").count(), 6);
  await tasks.getByRole("button", { name: "Mark “Give the privacy notice” done" }).click();
  await tasks.getByText("Give the privacy notice").waitFor({ state: "detached" });
  await dismissToasts(page);
  await shot(page, "profile");
  const [employee] = await engine("employeeDirectory");
  const done = (await engine("hrTasks", [{ employeeId: employee.id, status: "done" }])).map((task) => task.title);
  assert.deepEqual(done, ["Give the privacy notice"]);

  await page.goto(`${origin}/people`, { waitUntil: "load" });
  const open = page.getByRole("region", { name: "HR tasks" });
  await open.getByText("Check the KRA PIN").waitFor({ timeout: 20_000 });
  assert.equal(await open.getByRole("listitem").count(), 5);
  const checklists = page.getByRole("region", { name: "Checklists" });
  await checklists.getByText("In use").waitFor();
  await shot(page, "people");

  await checklists.getByRole("button", { name: "Edit Onboarding" }).click();
  const editor = page.getByRole("dialog", { name: "Edit Onboarding" });
  await editor.getByText(/saving keeps the used one as it was/).waitFor();
  await editor.getByRole("button", { name: "Add item" }).click();
  await editor.getByRole("textbox", { name: "Item 7" }).fill("Issue the staff badge");
  const days = editor.getByRole("listitem", { name: "Item 7" }).getByLabel("Days after the start");
  await days.fill("400");
  // The engine's refusal stays in the editor with what was typed; nothing is saved.
  await editor.getByRole("button", { name: "Save as version 2" }).click();
  await editor.getByText("Due days must be within a year").waitFor();
  await shot(page, "edit-refused");
  assert.equal((await engine("hrChecklistTemplates")).length, 1);
  await days.fill("3");
  await editor.getByRole("button", { name: "Save as version 2" }).click();
  await editor.waitFor({ state: "detached" });
  await checklists.getByText("Version 2").waitFor();
  await dismissToasts(page);
  const versions = (await engine("hrChecklistTemplates")).map((one) => [one.version, one.archived, one.items.length]);
  assert.deepEqual(versions, [[1, true, 6], [2, false, 7]]);
  await shot(page, "new-version");

  // The new version started from the profile adds its own seven tasks.
  await page.goto(`${origin}/people/${employee.id}`, { waitUntil: "load" });
  await tasks.getByRole("button", { name: "Start checklist" }).click({ timeout: 20_000 });
  const start = page.getByRole("dialog", { name: "Start checklist" });
  await start.getByRole("button", { name: "Start checklist" }).click();
  await start.waitFor({ state: "detached" });
  await tasks.getByText("Issue the staff badge").waitFor();
  await dismissToasts(page);
  assert.equal((await engine("hrTasks", [{ employeeId: employee.id }])).length, 13);

  await page.setViewportSize({ width: 390, height: 844 });
  await shot(page, "profile-390");
  await page.goto(`${origin}/people`, { waitUntil: "load" });
  await page.getByRole("region", { name: "Checklists" }).getByText("Version 2").waitFor({ timeout: 20_000 });
  await shot(page, "people-390");
});
