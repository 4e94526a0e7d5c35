// The people screens in Chromium through the real engine: an empty book, three people
// hired through the form (the first with the whole record), the directory's search and
// status filter, one person's profile with a masked number revealed, a document added and
// archived, a pay change and its reversal, a new manager, her details edited, payroll's
// "Add employee" leading to the hire, the month's pay run started from the payroll screens
// for the three, the people settings saved, and the pages 390 px wide. Screenshots go to
// build/web-screenshots/people-*.png.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { engineCall, harnessForFile, receiptPng, screenshots, setUpDeviceBook, SHOTS } from "./helpers.mjs";
import { dismissToasts, pickDate } from "./sales-helpers.mjs";

const harness = await harnessForFile();
const shot = screenshots("people");
const dialog = (page) => page.getByRole("dialog");

async function openBook(name) {
  const { page, businessId } = await setUpDeviceBook(harness, name, "2026-01-01");
  const engine = (method, args = []) => engineCall(harness, businessId, method, args);
  const origin = new URL(page.url()).origin;
  const go = async (path, heading) => {
    await page.goto(`${origin}${path}`, { waitUntil: "load" });
    await page.getByRole("heading", { level: 1, name: heading }).waitFor({ timeout: 20_000 });
  };
  return { page, engine, go };
}

/** Hires through the form: `fill.rest` types what this person has beyond a name, pay and M-PESA; `fill.start` looks at the empty form. */
async function hire(page, name, pay, fill) {
  const form = dialog(page).filter({ hasText: "Hire someone" });
  await form.getByLabel("Full name").waitFor();
  await fill?.start?.(form);
  await form.getByLabel("Full name").fill(name);
  await form.getByLabel("Basic pay").fill(pay);
  await form.getByLabel("M-PESA number").fill("0712345678");
  await fill?.rest?.(form);
  await form.getByRole("button", { name: "Hire", exact: true }).click();
  await page.getByRole("heading", { level: 1, name }).waitFor({ timeout: 20_000 });
  await dismissToasts(page);
}

test("an empty book, three people hired, a profile with a reveal, a pay change reversed, and 390 px", async () => {
  const { page, engine, go } = await openBook("Duka la Watu");

  await go("/people", "People");
  await page.getByText("No people yet").waitFor();
  await shot(page, "empty");

  await page.getByRole("button", { name: "Hire" }).first().click();
  await hire(page, "Achieng Otieno", "50,000", { start: () => shot(page, "hire-form-top"), rest: async (form) => {
    await form.getByLabel(/Job title/).fill("Cashier");
    await form.getByLabel(/Staff number/).fill("S-001");
    await form.getByLabel(/KRA PIN/).fill("a123456789b");
    await form.getByLabel(/Personal phone/).fill("0722111222");
    await form.getByLabel(/Probation/).fill("6");
    await form.getByRole("button", { name: "Add next of kin" }).click();
    const kin = form.locator("[data-slot=kin-row]");
    await kin.getByLabel("Name", { exact: true }).fill("Otieno Senior");
    await kin.getByLabel("Relationship").fill("Father");
    await kin.getByLabel("Phone").fill("0733000000");
    await form.getByRole("button", { name: "Add dependant" }).click();
    const dependant = form.locator("[data-slot=dependant-row]");
    await dependant.getByLabel("Name", { exact: true }).fill("Akinyi Otieno");
    await dependant.getByLabel("Relationship").fill("Daughter");
    await pickDate(page, dependant, "Date of birth", "2020-05-04");
    await dependant.getByRole("checkbox", { name: "Medical" }).check();
    await form.getByRole("button", { name: "Add a field" }).click();
    const custom = form.locator("[data-slot=custom-field-row]");
    await custom.getByLabel("Field", { exact: true }).fill("Uniform size");
    await custom.getByLabel("Value").fill("M");
    await shot(page, "hire-form");
    // The engine's refusal stays on the form with what was typed; nobody is hired.
    await form.getByLabel(/Personal email/).fill("achieng at home");
    await form.getByRole("button", { name: "Hire", exact: true }).click();
    await form.getByText(/Enter a valid email address/).waitFor();
    await shot(page, "hire-refused");
    assert.deepEqual(await engine("employeeDirectory"), []);
    await form.getByLabel(/Personal email/).fill("achieng@home.example");
  } });
  await shot(page, "profile");
  const achiengId = new URL(page.url()).pathname.split("/").pop();
  const stored = await engine("employeeProfile", [achiengId]);
  assert.equal(stored.directory.staffNumber, "S-001");
  assert.deepEqual(stored.fields.dependants, { kind: "value", value: [{ name: "Akinyi Otieno", relationship: "Daughter", dateOfBirth: "2020-05-04", beneficiaryFor: ["medical"] }] });

  for (const [name, pay] of [["Kamau Njoroge", "35,000"], ["Wanjiru Mwangi", "42,000"]]) {
    await go("/people?hire=true", "People");
    await hire(page, name, pay);
  }

  // The directory: the engine's search and status filter.
  await go("/people", "People");
  const grid = page.getByRole("table");
  await grid.getByText("Wanjiru Mwangi").waitFor();
  assert.match(await grid.innerText(), /Achieng Otieno[\s\S]*Kamau Njoroge[\s\S]*Wanjiru Mwangi/);
  await page.getByText("3 people").waitFor();
  await shot(page, "directory");
  await page.getByRole("searchbox", { name: "Search people" }).fill("cashier");
  await page.getByText("1 person").waitFor();
  assert.doesNotMatch(await grid.innerText(), /Kamau/);
  await page.getByRole("searchbox", { name: "Search people" }).fill("");
  await page.getByRole("radio", { name: "Left" }).click();
  await page.getByText("No one matches").waitFor();
  await page.getByRole("radio", { name: "Current staff" }).click();

  // Achieng's profile: the identity numbers are hidden until shown, the M-PESA number partly.
  await grid.getByRole("link", { name: "Achieng Otieno" }).click();
  await page.getByRole("heading", { level: 1, name: "Achieng Otieno" }).waitFor();
  const identity = page.getByRole("region", { name: "Identity" });
  await identity.getByText("Hidden").first().waitFor();
  await identity.getByRole("button", { name: "Show KRA PIN" }).click();
  await identity.getByText("A123456789B").waitFor();
  await page.getByRole("region", { name: "Net pay" }).getByText("••• 678").waitFor();
  await page.getByRole("region", { name: "Other details" }).getByText("Uniform size").waitFor();
  await page.getByRole("region", { name: "Family" }).getByText(/Akinyi Otieno/).waitFor();

  // A copy of her ID, kept under the identity class, then archived.
  const documents = page.getByRole("region", { name: "Documents" });
  await documents.getByRole("button", { name: "Add document" }).click();
  const add = dialog(page).filter({ hasText: "Add document" });
  const chooser = page.waitForEvent("filechooser");
  await add.getByRole("button", { name: "Choose a file" }).click();
  await (await chooser).setFiles({ name: "id-front.png", mimeType: "image/png", buffer: receiptPng() });
  await add.getByLabel("Title").fill("National ID copy");
  await add.getByRole("combobox", { name: "Kind" }).click();
  await page.getByRole("option", { name: "National ID" }).click();
  await add.getByRole("combobox", { name: "Who may open it" }).click();
  await page.getByRole("option", { name: "Identity" }).click();
  await add.getByRole("button", { name: "Add document" }).click();
  await documents.getByText("National ID copy").waitFor();
  await dismissToasts(page);
  const downloading = page.waitForEvent("download");
  await documents.getByRole("button", { name: "Download National ID copy" }).click();
  const downloaded = await downloading;
  assert.equal(downloaded.suggestedFilename(), "National ID copy.png");
  assert.deepEqual(readFileSync(await downloaded.path()), receiptPng(), "the file comes back byte for byte");
  await documents.getByRole("button", { name: "Archive" }).click();
  await dialog(page).filter({ hasText: "Archive this document?" }).getByRole("button", { name: "Archive" }).click();
  await documents.getByText("Archived").waitFor();
  const [document] = await engine("employeeDocuments", [achiengId]);
  assert.deepEqual([document.input.kind, document.input.fieldClass, document.archived], ["national_id", "identity", true]);
  await dismissToasts(page);

  // A pay change from the Pay card, then its reversal from the history.
  const payCard = page.getByRole("region", { name: "Pay" });
  await payCard.getByText("KSh 50,000").waitFor();
  await payCard.getByRole("button", { name: "Change pay" }).click();
  const change = dialog(page).filter({ hasText: "Change pay" });
  await change.getByLabel("New basic pay").fill("55,000");
  await change.getByLabel("Reason").fill("Annual review");
  // A day before her hire is refused at the field it is chosen in, then today is taken.
  const today = new Date(Date.now() + 3 * 3_600_000).toISOString().slice(0, 10);
  await pickDate(page, change, "Effective from", `${Number(today.slice(0, 4)) - 1}-06-01`);
  await change.getByRole("button", { name: "Record pay change" }).click();
  const notEmployed = "The employee is not employed on that date.";
  await change.getByText(notEmployed).waitFor();
  const described = await change.getByRole("button", { name: "Effective from", exact: true }).evaluate((field) =>
    (field.getAttribute("aria-describedby") ?? "")
      .split(" ")
      .map((id) => document.getElementById(id)?.textContent ?? "")
      .join(" "),
  );
  assert.ok(described.includes(notEmployed), `the date says why: ${described}`);
  assert.equal(await change.getByText(notEmployed).count(), 1, "said once, at the date");
  await shot(page, "pay-change-date-refused");
  await pickDate(page, change, "Effective from", today);
  await change.getByRole("button", { name: "Record pay change" }).click();
  await page.getByText("Pay change recorded").waitFor();
  await payCard.getByText("KSh 55,000").waitFor();
  const history = page.getByRole("region", { name: "History" });
  await history.getByText("Annual review").waitFor();
  await shot(page, "pay-changed");
  await dismissToasts(page);
  await history.locator("[data-slot=history-event]").filter({ hasText: "Annual review" }).getByRole("button", { name: "Reverse" }).click();
  const reverse = dialog(page).filter({ hasText: "Reverse this change?" });
  await reverse.getByLabel("Why is it reversed?").fill("Agreed for next year instead");
  await reverse.getByRole("button", { name: "Reverse" }).click();
  await page.getByText("Change reversed").waitFor();
  await history.getByText("Reversed", { exact: true }).waitFor();
  await payCard.getByText("KSh 50,000").waitFor();
  const events = await engine("employeeEvents", [achiengId]);
  assert.deepEqual(events.map((event) => event.input.kind), ["hire", "pay", "reversal"]);
  await dismissToasts(page);
  await shot(page, "reversed");

  // A new manager from the people list, recorded as a dated change.
  await page.getByRole("button", { name: "Record change" }).click();
  const change2 = dialog(page).filter({ hasText: "What changed" });
  await change2.getByRole("combobox", { name: "What changed" }).click();
  await page.getByRole("option", { name: "Manager" }).click();
  await change2.getByRole("combobox", { name: "Manager" }).click();
  await page.getByRole("option", { name: "Wanjiru Mwangi" }).click();
  await change2.getByLabel("Note").fill("Reports to the shop manager");
  await change2.getByRole("button", { name: "Record change" }).click();
  await page.getByText("Change recorded").waitFor();
  await page.getByRole("region", { name: "Work" }).getByText("Wanjiru Mwangi").waitFor();
  await history.getByText("Reports to the shop manager").waitFor();
  await dismissToasts(page);

  // Her details edited: a refusal keeps what was typed; the saved phone and address show,
  // and the KRA PIN she is shown masked stays as stored.
  await page.getByRole("button", { name: "Edit details" }).click();
  const edit = dialog(page).filter({ hasText: "Edit details" });
  await edit.getByLabel(/Personal phone/).fill("0799888777");
  await edit.getByLabel(/Address/).fill("Plot 12, Kisumu Road");
  await edit.getByLabel(/Personal email/).fill("achieng at home");
  await edit.getByRole("button", { name: "Save", exact: true }).click();
  await edit.getByText(/Enter a valid email address/).waitFor();
  assert.equal(await edit.getByLabel(/Address/).inputValue(), "Plot 12, Kisumu Road");
  await shot(page, "edit-refused");
  await edit.getByLabel(/Personal email/).fill("achieng@home.example");
  await edit.getByRole("button", { name: "Save", exact: true }).click();
  await page.getByText("Details saved").waitFor();
  const personal = page.getByRole("region", { name: "Personal" });
  await personal.getByText("0799888777").waitFor();
  await personal.getByText("Plot 12, Kisumu Road").waitFor();
  assert.equal(await engine("revealEmployeeField", [{ employeeId: achiengId, field: "kraPin" }]), "A123456789B");
  await dismissToasts(page);
  await shot(page, "edited");

  // 390 px: the directory as cards, the profile's cards one under another.
  await page.setViewportSize({ width: 390, height: 844 });
  await shot(page, "profile-390");
  await page.evaluate("window.scrollTo(0, 0)");
  await page.screenshot({ path: path.join(SHOTS, "people-profile-390-top.png") });
  await go("/people", "People");
  await page.getByRole("list", { name: "People" }).getByText("Kamau Njoroge").waitFor();
  await shot(page, "directory-390");
  await page.getByRole("button", { name: "Hire" }).click();
  await dialog(page).filter({ hasText: "Hire someone" }).getByLabel("Full name").waitFor();
  await shot(page, "hire-390");
  await dialog(page).getByRole("button", { name: "Cancel" }).click();
  await page.setViewportSize({ width: 1360, height: 900 });

  // Payroll's "Add employee" is the hire.
  await go("/payroll?tab=employees", "Payroll");
  await page.getByRole("link", { name: "Add employee" }).click();
  await dialog(page).filter({ hasText: "Hire someone" }).waitFor();
  assert.equal(new URL(page.url()).pathname, "/people");

  // The month's pay run from the payroll screens pays the three people hired above, each
  // on the pay HR's record holds on the run's dates: Achieng's reversed raise is not paid.
  await go("/payroll", "Payroll");
  await page.getByRole("tab", { name: "Pay runs" }).click();
  await page.getByRole("button", { name: "New pay run" }).click();
  await dialog(page).getByRole("button", { name: "Start run" }).click();
  await page.waitForURL((url) => /\/payroll\/[^/]+$/.test(url.pathname));
  const runId = new URL(page.url()).pathname.split("/").pop();
  for (const name of ["Achieng Otieno", "Kamau Njoroge", "Wanjiru Mwangi"]) await page.getByRole("row", { name: new RegExp(name) }).waitFor({ timeout: 20_000 });
  const run = await engine("payrollRun", [runId]);
  const people = Object.fromEntries((await engine("employeeDirectory")).map((person) => [person.id, person.name]));
  const basic = Object.fromEntries(run.lines.map((line) => [people[line.employee.id], line.input.basicPay]));
  assert.deepEqual(basic, { "Achieng Otieno": 5_000_000, "Kamau Njoroge": 3_500_000, "Wanjiru Mwangi": 4_200_000 });
  await shot(page, "pay-run");
});

test("the people settings are read and saved whole, and a refusal keeps what was typed", async () => {
  const { page, engine, go } = await openBook("Duka la Kazi");
  await go("/people/settings", "People settings");
  const form = page.getByRole("form", { name: "People settings" });
  await form.getByRole("checkbox", { name: "Saturday" }).waitFor();
  assert.equal(await form.getByRole("checkbox", { name: "Sunday" }).isChecked(), true);
  await form.getByRole("checkbox", { name: "Saturday" }).uncheck();
  await form.getByLabel("Normal hours a week").fill("42.5");
  await form.getByLabel("Retirement age").fill("90");
  await form.getByRole("button", { name: "Save settings" }).click();
  await form.getByText("Retirement age must be from 40 to 80.").waitFor();
  await shot(page, "settings-refused");
  await form.getByLabel("Retirement age").fill("65");
  // The default is one of the pack's, chosen by its name in words. One the holiday calendar
  // cannot honour is refused at the save, named as the list names it, marked at its row,
  // and nothing is stored.
  const depart = async (search, option, value, picked = "") => {
    // Typed into the list's own box: keys pressed on the page land wherever the focus
    // happens to be, and the box takes it only once it is enabled and shown.
    await form.getByRole("combobox", { name: "Default" }).fill(search);
    await page.getByRole("option", { name: option }).waitFor();
    if (picked) await shot(page, picked);
    await page.getByRole("option", { name: option }).click();
    await form.getByLabel("Your value").fill(value);
    await form.getByLabel("Why it differs").fill("Longer notice by contract");
    await form.getByRole("button", { name: "Add a departure" }).click();
  };
  await depart("New Year", /^Holidays › Fixed › New Year › Month day: 01-01$/, "02-30", "settings-defaults");
  await form.getByRole("button", { name: "Save settings" }).click();
  const refused = form.locator("[data-slot=refused-override]");
  await refused.getByText('The country default override "Holidays › Fixed › New Year › Month day" can\'t be used: a fixed holiday must use a valid MM-DD date.').waitFor();
  assert.doesNotMatch(await form.innerText(), /holidays\.fixed\.0/, "no default is named by its place in the pack");
  assert.equal(await refused.getAttribute("aria-invalid"), "true");
  await shot(page, "settings-override-refused");
  assert.deepEqual((await engine("hrSettings")).packOverrides, []);
  await form.getByRole("button", { name: "Remove Holidays › Fixed › New Year › Month day" }).click();
  await depart("Probation › Notice days", /^Probation › Notice days: /, "30");
  await form.getByRole("button", { name: "Save settings" }).click();
  await page.getByText("People settings saved").waitFor();
  const saved = await engine("hrSettings");
  assert.deepEqual(saved.workPattern, [7]);
  assert.equal(saved.weeklyHoursMilli, 42_500);
  assert.equal(saved.retirementAge, 65);
  assert.deepEqual(saved.packOverrides, [{ field: "probation.noticeDays", value: 30, note: "Longer notice by contract" }]);
  await dismissToasts(page);
  await shot(page, "settings");
  await page.setViewportSize({ width: 390, height: 844 });
  await shot(page, "settings-390");
});
