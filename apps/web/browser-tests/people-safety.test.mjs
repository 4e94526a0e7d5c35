// Health and safety in Chromium through the real engine, on Kenyan cloud books: Achieng,
// whose login is linked to her record, reports from My work that a box fell on her foot;
// HR finds it on the overview with the officer's notice due and a checklist due, cannot
// close it before the investigation's findings nor while its action is open, investigates
// with the notice sent, finishes the action and closes it; records an inspection whose
// failed check needs a note, and puts Achieng on the committee. Her report then shows
// closed. The committee's first meeting sets when it must next meet. Pages at 1360 and 390 px; screenshots go to build/web-screenshots/people-safety-*.png.
import assert from "node:assert/strict";
import { test } from "node:test";
import { harnessForFile, screenshots, setUpCloudBook } from "./helpers.mjs";
import { atBothWidths, cloudCaller, DESKTOP, hirer, opener, PHONE } from "./people-seeds.mjs";
import { dismissToasts, pickDate } from "./sales-helpers.mjs";

const OWNER = "wanjiku@example.com";
const ACHIENG = "achieng@example.com";
const BOOK = "Duka la Usalama";
const shot = screenshots("people-safety");
const harness = await harnessForFile({ webService: true, clock: "2026-05-20T07:00:00Z" });
const fake = harness.webService;
const ok = cloudCaller(fake);
const dialog = (page, name) => page.getByRole("dialog").filter({ hasText: name });

const both = atBothWidths(shot);

test("an employee's report investigated, its action finished and closed, an inspection recorded and a committee member added", async () => {
  fake.addUser({ email: OWNER, twoFactor: true });
  const achiengUser = fake.addUser({ email: ACHIENG, name: "Achieng Otieno" });
  const book = fake.addBook({ owner: OWNER, name: BOOK, members: [{ email: ACHIENG, role: "staff" }] });
  await setUpCloudBook(fake, book, { owner: OWNER, name: BOOK });
  for (const module of ["hr", "self_service", "safety"]) await ok(book, OWNER, "setModuleEnabled", [module, true]);
  const achieng = await (hirer(ok, book, OWNER, BOOK))("Achieng Otieno");
  await ok(book, OWNER, "linkEmployeeUser", [{ employeeId: achieng, userId: achiengUser.id, note: "Her own login" }]);
  await ok(book, OWNER, "saveInspectionTemplate", [{ name: "Store room", area: "Back store", items: ["Exits clear", "Extinguisher full"], every: "month", startsOn: "2026-05-20" }]);

  // Achieng reports it from her own page; a report that does not say where is held back.
  const open = opener(harness, fake, book, BOOK);
  const her = await open(ACHIENG, "/me", "My work", DESKTOP);
  const mine = her.getByRole("region", { name: "Incidents I reported" });
  await mine.getByRole("button", { name: "Report an incident" }).click({ timeout: 20_000 });
  const reporting = dialog(her, "I was hurt");
  await reporting.getByRole("combobox", { name: "What happened" }).click();
  await her.getByRole("option", { name: "Injury" }).click();
  await reporting.getByLabel("What happened, in a few sentences").fill("A box fell from the top shelf onto my foot");
  await reporting.getByRole("switch", { name: "I was hurt" }).click();
  await reporting.getByLabel("How you were hurt").fill("Bruised foot");
  await reporting.getByRole("button", { name: "Report an incident" }).click();
  await reporting.getByText("Say where it happened").waitFor();
  await reporting.getByLabel("Where").fill("Back store");
  await shot(her, "report");
  await reporting.getByRole("button", { name: "Report an incident" }).click();
  await mine.getByRole("listitem", { name: "Injury · 20 May 2026" }).getByText("Reported").waitFor();
  await both(her, "mine");

  // HR: the overview counts it and its notice, and the checklist due today.
  const hr = await open(OWNER, "/people/safety", "Health and safety", DESKTOP);
  const overview = hr.getByRole("region", { name: "Overview" });
  await overview.getByRole("button", { name: "Open incidents: 1" }).waitFor({ timeout: 20_000 });
  await overview.getByRole("button", { name: "Notices due: 1" }).waitFor();
  await overview.getByRole("button", { name: "Inspections due: 1" }).waitFor();
  await both(hr, "overview");

  // The incident: the notice warning, and no closing before findings.
  await overview.getByRole("button", { name: "Open incidents: 1" }).click();
  await hr.getByRole("region", { name: "Incidents" }).getByRole("button", { name: "Open Injury · 20 May 2026" }).click();
  const sheet = hr.getByRole("dialog").filter({ hasText: "Investigation" });
  await sheet.getByText("Send the written notice to the area occupational safety and health officer by 2026-05-27.").waitFor();
  await sheet.getByText("Bruised foot").waitFor();
  assert.ok(await sheet.getByRole("button", { name: "Close incident" }).isDisabled());
  await sheet.getByText("Write down what the investigation found first").waitFor();

  await sheet.getByRole("button", { name: "Add action" }).click();
  const adding = dialog(hr, "What needs doing");
  await adding.getByLabel("What needs doing").fill("Fix a rail to the top shelf");
  await adding.getByRole("button", { name: "Save" }).click();
  await sheet.getByRole("listitem", { name: "Fix a rail to the top shelf" }).getByText("Open").waitFor();

  await sheet.getByRole("button", { name: "Investigate" }).click();
  const investigating = dialog(hr, "Root cause");
  await investigating.getByLabel("Root cause").fill("Heavy boxes kept on the top shelf");
  await investigating.getByLabel("Findings").fill("The shelf has no rail; boxes slide off");
  await investigating.getByLabel("Investigator").fill("Wanjiku");
  await pickDate(hr, investigating, "Notice sent to the safety and health officer", "2026-05-20");
  await investigating.getByRole("button", { name: "Save" }).click();
  await sheet.getByText("Investigating", { exact: true }).waitFor();
  await sheet.getByText("Finish or cancel the open actions first").waitFor();
  assert.equal(await sheet.getByText(/Send the written notice/).count(), 0);
  await both(hr, "incident");

  await sheet.getByRole("button", { name: "Mark done: Fix a rail to the top shelf" }).click();
  const finishing = dialog(hr, "Mark done: Fix a rail to the top shelf");
  await finishing.getByRole("button", { name: "Done" }).click();
  await sheet.getByRole("listitem", { name: "Fix a rail to the top shelf" }).getByText("Done", { exact: true }).waitFor();
  await sheet.getByRole("button", { name: "Close incident" }).click();
  await dialog(hr, "Close the incident?").getByRole("button", { name: "Close incident" }).click();
  await sheet.getByText("Closed", { exact: true }).waitFor();
  await hr.keyboard.press("Escape");

  // An inspection of the store room: the failed check needs its note.
  await hr.getByRole("tab", { name: "Inspections" }).click();
  const checklists = hr.getByRole("region", { name: "Inspection checklists" });
  await checklists.getByRole("listitem", { name: "Store room" }).getByText("Due", { exact: true }).waitFor();
  await checklists.getByRole("button", { name: "Inspection · Store room" }).click();
  const inspecting = dialog(hr, "Who inspected");
  await inspecting.getByLabel("Who inspected").fill("Wanjiku");
  await inspecting.getByRole("switch", { name: "Extinguisher full" }).click();
  await inspecting.getByRole("button", { name: "Record inspection" }).click();
  await inspecting.getByText("Add a note for each check that failed").waitFor();
  await inspecting.getByLabel("Note · Extinguisher full").fill("Half empty; refill ordered");
  await shot(hr, "inspect");
  await inspecting.getByRole("button", { name: "Record inspection" }).click();
  const recent = hr.getByRole("region", { name: "Recent inspections" });
  await recent.getByText("1 check failed").waitFor();
  await checklists.getByText("Next due 20 Jun 2026", { exact: false }).waitFor();
  await both(hr, "inspections");

  // Achieng chairs the committee for the workers.
  await hr.getByRole("tab", { name: "Committee" }).click();
  await hr.getByRole("region", { name: "Members" }).getByRole("button", { name: "Add member" }).click();
  const member = dialog(hr, "Represents");
  await member.getByRole("combobox", { name: "Person" }).click();
  await hr.getByRole("option", { name: "Achieng Otieno" }).click();
  await member.getByRole("combobox", { name: "Role" }).click();
  await hr.getByRole("option", { name: "Chair" }).click();
  await member.getByRole("button", { name: "Save" }).click();
  await hr.getByRole("region", { name: "Members" }).getByRole("listitem", { name: "Achieng Otieno" }).getByText(/^Chair · Workers/).waitFor();

  // Its first meeting, with who of the committee sat.
  await hr.getByRole("region", { name: "Meetings" }).getByRole("button", { name: "Record meeting" }).click();
  const meeting = dialog(hr, "Who attended");
  await meeting.getByRole("button", { name: "Save" }).click();
  await meeting.getByText("Mark who attended").waitFor();
  await meeting.getByRole("checkbox").check();
  await meeting.getByLabel("Agenda").fill("The store room shelf");
  await meeting.getByRole("button", { name: "Save" }).click();
  await hr.getByRole("region", { name: "Meetings" }).getByText("1 attended · The store room shelf").waitFor();
  await hr.getByRole("region", { name: "Members" }).getByText(/Next meeting due 20 Aug 2026/).waitFor();
  await dismissToasts(hr);
  await both(hr, "committee");

  // Her report now stands closed on her page.
  const again = await open(ACHIENG, "/me", "My work", PHONE);
  await again.getByRole("region", { name: "Incidents I reported" }).getByRole("listitem", { name: "Injury · 20 May 2026" }).getByText("Closed").waitFor({ timeout: 20_000 });
});
