// Attendance in Chromium through the real engine, on Kenyan cloud books kept in Nairobi's
// time: Achieng clocks in at 08:02 and out at 17:30 on her phone in /me (the punches are
// UTC instants, shown in the book's time) and claims overtime past its warning; HR finds
// her day on the sheet from the clock, marks the others present and saves; a CSV of
// yesterday has a row with a status that does not read, refused and listed while the
// other is imported, and the month's marks are downloaded; HR claims overtime for Kamau and cancels it, and moves a casual
// hand to permanent terms from the register; the rota's overtime of a day the sheet
// says ran long is claimed in Shifts. Pages at 1360 and 390 px; screenshots go to
// build/web-screenshots/people-attendance-*.png.
import assert from "node:assert/strict";
import { test } from "node:test";
import { harnessForFile, screenshots, setUpCloudBook } from "./helpers.mjs";
import { cloudCaller, hirer, opener, PHONE } from "./people-seeds.mjs";
import { dismissToasts, savedFile } from "./sales-helpers.mjs";

const OWNER = "wanjiku@example.com";
const ACHIENG = "achieng@example.com";
const BOOK = "Duka la Mahudhurio";
const TODAY = "2026-05-20";
// 08:02 and 17:30 in Nairobi, three hours ahead of UTC.
const CLOCK_IN = "2026-05-20T05:02:00Z";
const CLOCK_OUT = "2026-05-20T14:30:00Z";
const shot = screenshots("people-attendance");
const harness = await harnessForFile({ webService: true, clock: CLOCK_IN });
const fake = harness.webService;
const dialog = (page, name) => page.getByRole("dialog").filter({ hasText: name });
const ok = cloudCaller(fake);

test("clocked in and out in /me, the day sheet marked and saved, an import with a bad row, overtime claimed", async () => {
  fake.addUser({ email: OWNER, twoFactor: true });
  const achiengUser = fake.addUser({ email: ACHIENG, name: "Achieng Otieno" });
  const book = fake.addBook({ owner: OWNER, name: BOOK, members: [{ email: ACHIENG, role: "staff" }] });
  await setUpCloudBook(fake, book, { owner: OWNER, name: BOOK });
  const hire = hirer(ok, book, OWNER, BOOK);
  const openAs = opener(harness, fake, book, BOOK);
  await ok(book, OWNER, "setMeta", ["business.timezone", "Africa/Nairobi"]);
  for (const module of ["hr", "approvals", "self_service", "attendance"]) await ok(book, OWNER, "setModuleEnabled", [module, true]);
  const achieng = await hire("Achieng Otieno");
  const kamau = await hire("Kamau Njoroge", { overtimeEligible: true });
  const chebet = await hire("Chebet Kiprop");
  await ok(book, OWNER, "linkEmployeeUser", [{ employeeId: achieng, userId: achiengUser.id, note: "Her own login" }]);
  // Both are on the rota today from 08:00 to 17:00 with an hour's break.
  for (const id of [achieng, kamau]) await ok(book, OWNER, "saveShift", [{ employeeId: id, date: TODAY, start: "08:00", end: "17:00", breakMinutes: 60 }]);

  // Achieng at the door with her phone: in at 08:02, out at 17:30, both in Nairobi's time.
  const me = await openAs(ACHIENG, "/me", "My work", PHONE);
  await me.getByText("You haven't clocked in yet.").waitFor({ timeout: 30_000 });
  await me.getByRole("button", { name: "Clock in" }).click();
  await me.locator("[data-slot=last-punch]").getByText("Clocked in since 08:02").waitFor({ timeout: 20_000 });
  // The clocks move on from 08:02 as the test runs: the hours are those of the punches made.
  const clockedIn = await ok(book, ACHIENG, "myClock");
  await dismissToasts(me);
  await shot(me, "clocked-in-390");
  await harness.setClock(CLOCK_OUT);
  await me.getByRole("button", { name: "Clock out" }).click();
  await me.locator("[data-slot=last-punch]").getByText("Clocked out at 17:30").waitFor({ timeout: 20_000 });
  await dismissToasts(me);
  const punch = await ok(book, ACHIENG, "myClock");
  assert.deepEqual([punch.kind, punch.at.slice(0, 16)], ["out", CLOCK_OUT.slice(0, 16)]);

  // She claims the extra hour and a half; not marked eligible, she needs a note to go ahead.
  await me.getByRole("button", { name: "Claim overtime" }).click();
  const claiming = dialog(me, "Claim overtime");
  await claiming.getByLabel("Extra hours").fill("1.5");
  await claiming.getByRole("button", { name: "Send claim" }).click();
  await claiming.getByText(/Add a note to go ahead\./).waitFor({ timeout: 20_000 });
  await shot(me, "overtime-warning-390");
  await claiming.getByLabel(/^Note/).fill("Closed the shop after the stock delivery");
  await claiming.getByRole("button", { name: "Send claim" }).click();
  await me.getByText("Overtime claim sent").waitFor({ timeout: 20_000 });
  await me.locator("[data-slot=my-overtime]").getByText("Waiting").waitFor({ timeout: 20_000 });
  await dismissToasts(me);
  await shot(me, "me-390");
  await me.context().close();

  // HR's day sheet: Achieng's day from the clock, the others marked present and saved.
  const hr = await openAs(OWNER, "/people", "People");
  await hr.getByRole("link", { name: "Attendance", exact: true }).click();
  await hr.getByRole("heading", { level: 1, name: "Attendance" }).waitFor();
  const her = hr.locator("[data-slot=sheet-line]").filter({ hasText: "Achieng Otieno" });
  await her.getByText("From the clock").waitFor({ timeout: 30_000 });
  const worked = Math.floor((Date.parse(punch.at) - Date.parse(clockedIn.at)) / 3600);
  assert.ok(worked > 9_400 && worked < 9_500, `${worked} thousandths of an hour`);
  assert.equal(await hr.getByLabel("Hours of Achieng Otieno").inputValue(), String(worked / 1000));
  await hr.getByText("1 of 3 marked").waitFor();
  await hr.getByRole("button", { name: "Mark the rest present" }).click();
  await hr.getByLabel("Hours of Kamau Njoroge").fill("10");
  await hr.getByLabel("Note on Chebet Kiprop").fill("Came at ten");
  await shot(hr, "sheet");
  await hr.getByRole("button", { name: "Save the day" }).click();
  await hr.getByText("2 marks saved").waitFor({ timeout: 20_000 });
  await hr.getByText("3 of 3 marked").waitFor({ timeout: 20_000 });
  await dismissToasts(hr);
  await hr.setViewportSize(PHONE);
  await shot(hr, "sheet-390");
  await hr.setViewportSize({ width: 1360, height: 900 });
  const sheet = await ok(book, OWNER, "attendanceSheet", [TODAY]);
  assert.deepEqual(
    sheet.map((day) => [day.employee.name, day.status, day.hoursMilli, day.source]),
    [
      ["Achieng Otieno", "present", worked, "phone"],
      ["Chebet Kiprop", "present", null, "sheet"],
      ["Kamau Njoroge", "present", 10_000, "sheet"],
    ],
  );

  // Yesterday from a CSV: Chebet's row has a mark that does not read, refused and listed.
  await hr.getByRole("button", { name: "Import a CSV" }).click();
  const importing = dialog(hr, "Import attendance");
  await importing.getByLabel("Attendance rows").fill(`staff number,date,status,hours,note\n${kamau},2026-05-19,present,8,\n${chebet},2026-05-19,here,8,\n`);
  await importing.getByRole("button", { name: "Import", exact: true }).click();
  await importing.getByText("Row 3: Use present, half, absent, absent_authorised, rest, holiday or leave").waitFor({ timeout: 20_000 });
  await shot(hr, "import-refused");
  await importing.getByRole("button", { name: "Done" }).click();
  await dismissToasts(hr);
  const yesterday = await ok(book, OWNER, "attendanceSheet", ["2026-05-19"]);
  assert.deepEqual(yesterday.map((day) => [day.employee.name, day.status, day.source]), [["Kamau Njoroge", "present", "import"]]);

  // The month's marks go out as one file, in the columns the import reads.
  const month = (await savedFile(harness, hr.getByRole("button", { name: "Download the month" }), "attendance-2026-05.csv")).toString("utf8");
  const lines = month.trim().split("\r\n");
  assert.equal(lines[0], "staff number,date,status,hours,note");
  assert.ok(lines.includes(`${kamau},2026-05-19,present,8.000,`), month);
  assert.equal(lines.length, 5, "yesterday's import and today's three marks");
  await shot(hr, "downloaded");
  await dismissToasts(hr);

  // Overtime: Achieng's claim waits for approval; HR claims for Kamau, then cancels it.
  await hr.getByRole("tab", { name: "Overtime" }).click();
  const hers = hr.locator("[data-slot=overtime-claim]").filter({ hasText: "Achieng Otieno" });
  await hers.getByRole("link", { name: "Decide in Approvals" }).waitFor({ timeout: 20_000 });
  await hr.getByRole("button", { name: "Claim overtime" }).click();
  const forKamau = dialog(hr, "Claim overtime");
  await forKamau.getByRole("combobox", { name: "Employee" }).click();
  await hr.getByRole("option", { name: "Kamau Njoroge" }).click();
  await forKamau.getByLabel("Extra hours").fill("2");
  await forKamau.getByLabel(/^Note/).fill("Stocktake");
  await forKamau.getByRole("button", { name: "Send claim" }).click();
  await hr.getByText("Overtime claim sent").waitFor({ timeout: 20_000 });
  const his = hr.locator("[data-slot=overtime-claim]").filter({ hasText: "Kamau Njoroge" });
  await his.getByText("2 h · Working day · 1.5×").waitFor({ timeout: 20_000 });
  await dismissToasts(hr);
  await shot(hr, "overtime");
  await hr.setViewportSize(PHONE);
  await shot(hr, "overtime-390");
  await hr.setViewportSize({ width: 1360, height: 900 });
  await his.getByRole("button", { name: "Cancel" }).click();
  await dialog(hr, "Cancel Kamau Njoroge's overtime claim").getByRole("button", { name: "Cancel" }).click();
  await hr.getByText("Overtime claim cancelled").waitFor({ timeout: 20_000 });
  // A casual hand taken on today shows in the register and moves to permanent terms.
  const otieno = await hire("Otieno Wafula", { kind: "casual" });
  await hr.getByRole("tab", { name: "Casual workers" }).click();
  const casual = hr.locator("[data-slot=casual]").filter({ hasText: "Otieno Wafula" });
  await casual.waitFor({ timeout: 20_000 });
  await casual.getByRole("button", { name: "Convert" }).click();
  const converting = dialog(hr, "Convert Otieno Wafula to regular terms");
  await converting.getByLabel("Note").fill("Kept on after the stocktake");
  await shot(hr, "convert");
  await converting.getByRole("button", { name: "Convert" }).click();
  await hr.getByText("Otieno Wafula moved to regular terms").waitFor({ timeout: 20_000 });
  await casual.waitFor({ state: "detached", timeout: 20_000 });
  assert.equal((await ok(book, OWNER, "employeeProfile", [otieno])).fields.employmentType.value, "permanent");

  // The rota's overtime: Kamau's sheet says ten hours against eight planned; it is claimed from there.
  await hr.goto("/people/shifts?tab=overtime");
  await hr.getByRole("heading", { level: 1, name: "Shifts" }).waitFor({ timeout: 20_000 });
  const over = hr.locator("[data-slot=rota-overtime]").filter({ hasText: "Kamau Njoroge" });
  await over.getByText("Planned 8h, worked 10h: 2h over").waitFor({ timeout: 20_000 });
  await shot(hr, "rota-overtime");
  await hr.getByRole("button", { name: "Claim the overtime" }).click();
  await hr.getByText("1 claim sent for approval").waitFor({ timeout: 20_000 });
  await over.getByText("Claimed").waitFor({ timeout: 20_000 });
  await hr.setViewportSize(PHONE);
  await shot(hr, "rota-overtime-390");

  const claims = await ok(book, OWNER, "overtimeClaims", [null]);
  assert.deepEqual(claims.map((claim) => [claim.input.employeeId, claim.input.hoursMilli, claim.status]).sort(), [
    [achieng, 1_500, "submitted"],
    [kamau, 2_000, "cancelled"],
    [kamau, 2_000, "submitted"],
  ].sort());
});
