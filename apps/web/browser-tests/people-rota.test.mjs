// The rota in Chromium through the real engine, on Kenyan cloud books kept in Nairobi's
// time: 200 staff planned Monday to Friday last week; HR adds a shift type, copies last
// week into this one, plans a weekend shift each for Achieng and Kamau from the type,
// shortens one shift and removes another, and publishes the week; Achieng, on her phone in /me, asks Kamau to swap her Saturday for
// his Sunday; Kamau agrees in his /me; the owner approves it in Shifts and the two
// shifts change hands. Pages at 1360 and 390 px; screenshots go to
// build/web-screenshots/people-rota-*.png.
import assert from "node:assert/strict";
import { test } from "node:test";
import { harnessForFile, screenshots, setUpCloudBook } from "./helpers.mjs";
import { cloudCaller, hirer, opener, PHONE } from "./people-seeds.mjs";
import { dismissToasts } from "./sales-helpers.mjs";

const OWNER = "wanjiku@example.com";
const ACHIENG = "achieng@example.com";
const KAMAU = "kamau@example.com";
const BOOK = "Duka la Zamu";
const STAFF = 200;
// Wednesday 20 May 2026, 08:00 in Nairobi.
const NOW = "2026-05-20T05:00:00Z";
const MONDAY = "2026-05-18";
const LAST_MONDAY = "2026-05-11";
const shot = screenshots("people-rota");
const harness = await harnessForFile({ webService: true, clock: NOW });
const fake = harness.webService;
const dialog = (page, name) => page.getByRole("dialog").filter({ hasText: name });
const ok = cloudCaller(fake);

const FIRST = ["Wanjiru", "Otieno", "Chebet", "Mwangi", "Njeri", "Odhiambo", "Wafula"];
const LAST = ["Kiprop", "Mutua", "Omondi", "Kariuki", "Nyambura"];
const nameOf = (n) => `${FIRST[n % FIRST.length]} ${LAST[n % LAST.length]} ${n}`;

test("a week of 200 staff copied, planned and published; a swap asked in /me, agreed and approved", async () => {
  fake.addUser({ email: OWNER, twoFactor: true });
  const achiengUser = fake.addUser({ email: ACHIENG, name: "Achieng Otieno" });
  const kamauUser = fake.addUser({ email: KAMAU, name: "Kamau Njoroge" });
  const book = fake.addBook({ owner: OWNER, name: BOOK, members: [{ email: ACHIENG, role: "staff" }, { email: KAMAU, role: "staff" }] });
  await setUpCloudBook(fake, book, { owner: OWNER, name: BOOK });
  const hire = hirer(ok, book, OWNER, BOOK);
  const openAs = opener(harness, fake, book, BOOK);
  await ok(book, OWNER, "setMeta", ["business.timezone", "Africa/Nairobi"]);
  for (const module of ["hr", "approvals", "self_service", "attendance"]) await ok(book, OWNER, "setModuleEnabled", [module, true]);
  const achieng = await hire("Achieng Otieno");
  const kamau = await hire("Kamau Njoroge");
  await ok(book, OWNER, "linkEmployeeUser", [{ employeeId: achieng, userId: achiengUser.id, note: "Her own login" }]);
  await ok(book, OWNER, "linkEmployeeUser", [{ employeeId: kamau, userId: kamauUser.id, note: "His own login" }]);
  const staff = [achieng, kamau];
  for (let n = 2; n < STAFF; n++) staff.push(await hire(nameOf(n)));
  // Last week, Monday to Friday for everyone, from 07:00 to 16:00 with an hour's break.
  const day = await ok(book, OWNER, "saveShiftTemplate", [{ id: null, name: "Day", start: "07:00", end: "16:00", breakMinutes: 60, overnight: false, colour: "blue", label: "D", branchId: null }]);
  for (const id of staff) {
    for (let d = 0; d < 5; d++) await ok(book, OWNER, "saveShift", [{ employeeId: id, date: `2026-05-${11 + d}`, templateId: day.id }]);
  }

  // HR: from People to Shifts, a shift type of their own.
  const hr = await openAs(OWNER, "/people", "People");
  await hr.getByRole("link", { name: "Shifts", exact: true }).click();
  await hr.getByRole("heading", { level: 1, name: "Shifts" }).waitFor();
  await hr.getByRole("tab", { name: "Shift types" }).click();
  await hr.getByRole("button", { name: "Add shift type" }).click();
  const typing = dialog(hr, "Shift type");
  await typing.getByLabel("Name").fill("Weekend");
  await typing.getByLabel("Starts").fill("06:00");
  await typing.getByLabel("Ends").fill("14:00");
  await typing.getByLabel("Unpaid break (minutes)").fill("30");
  await typing.getByLabel(/^Label/).fill("WE");
  await typing.getByRole("button", { name: "Save shift type" }).click();
  await hr.locator("[data-slot=shift-template]").filter({ hasText: "Weekend" }).waitFor({ timeout: 20_000 });
  await dismissToasts(hr);
  await shot(hr, "types");

  // This week is empty; last week is copied in.
  await hr.getByRole("tab", { name: "Rota", exact: true }).click();
  await hr.getByRole("row", { name: "Achieng Otieno" }).waitFor({ timeout: 30_000 });
  await hr.getByText("0 shifts for 0 people").waitFor();
  await hr.getByRole("button", { name: "Copy last week" }).click();
  await dialog(hr, "Copy last week into this one").getByRole("button", { name: "Copy last week" }).click();
  await hr.getByText("1,000 shifts copied").waitFor({ timeout: 60_000 });
  await hr.getByText("1,000 shifts for 200 people").waitFor({ timeout: 30_000 });
  await dismissToasts(hr);

  // A weekend shift each for Achieng and Kamau, planned from the new type in the grid.
  for (const [name, date] of [["Achieng Otieno", "Sat 23 May"], ["Kamau Njoroge", "Sun 24 May"]]) {
    await hr.getByRole("button", { name: `Plan a shift for ${name} on ${date}` }).click();
    const planning = dialog(hr, "Plan a shift");
    await planning.getByRole("combobox", { name: "Shift type" }).click();
    await hr.getByRole("option", { name: "Weekend · 06:00–14:00" }).click();
    await planning.getByLabel("Starts").waitFor();
    assert.equal(await planning.getByLabel("Starts").inputValue(), "06:00");
    await planning.getByRole("button", { name: "Save shift" }).click();
    await hr.getByText("Shift saved").waitFor({ timeout: 20_000 });
    await hr.getByRole("button", { name: `${name}, ${date}, 06:00 to 14:00` }).waitFor({ timeout: 20_000 });
    await dismissToasts(hr);
  }
  await hr.getByRole("row", { name: "Achieng Otieno" }).getByText("47h30").waitFor();

  // One shift ends an hour early, another is taken off the rota.
  const early = nameOf(2);
  await hr.getByRole("button", { name: `${early}, Mon 18 May, 07:00 to 16:00` }).click();
  const editing = dialog(hr, "Edit shift");
  await editing.getByLabel("Ends").fill("15:00");
  await shot(hr, "edit");
  await editing.getByRole("button", { name: "Save shift" }).click();
  await hr.getByRole("button", { name: `${early}, Mon 18 May, 07:00 to 15:00` }).waitFor({ timeout: 20_000 });
  await hr.getByRole("row", { name: early }).getByText("39h").waitFor();
  await dismissToasts(hr);
  const off = nameOf(3);
  await hr.getByRole("button", { name: `${off}, Tue 19 May, 07:00 to 16:00` }).click();
  await dialog(hr, "Edit shift").getByRole("button", { name: "Remove" }).click();
  await dialog(hr, "Remove this shift?").getByRole("button", { name: "Remove" }).click();
  await hr.getByText("Shift removed").waitFor({ timeout: 20_000 });
  await hr.getByRole("row", { name: off }).getByText("32h").waitFor({ timeout: 20_000 });
  await dismissToasts(hr);
  await hr.getByText("1,001 shifts for 200 people").waitFor();
  await shot(hr, "rota");

  // Published: everyone on the rota told.
  await hr.getByRole("button", { name: "Publish", exact: true }).click();
  await dialog(hr, "Publish this week?").getByRole("button", { name: "Publish" }).click();
  await hr.getByText("Week published: 1,002 shifts, 200 people told").waitFor({ timeout: 60_000 });
  await hr.locator("[data-slot=week-state]").getByText(/^Published /).waitFor({ timeout: 20_000 });
  await dismissToasts(hr);
  await shot(hr, "published");
  await hr.setViewportSize(PHONE);
  await shot(hr, "published-390");
  await hr.context().close();
  const rota = await ok(book, OWNER, "shiftRota", [{ weekStart: MONDAY }]);
  assert.equal(rota.shifts.filter((shift) => shift.state === "active" && shift.published).length, 1_001);
  const lastWeek = await ok(book, OWNER, "shiftRota", [{ weekStart: LAST_MONDAY }]);
  assert.equal(lastWeek.shifts.length, 1_000);

  // Achieng on her phone asks Kamau to take her Saturday for his Sunday.
  const her = await openAs(ACHIENG, "/me", "My work", PHONE);
  const saturday = her.locator("[data-slot=my-shift]").filter({ hasText: "Sat 23 May" });
  await saturday.waitFor({ timeout: 30_000 });
  // Today's shift began at 07:00, an hour ago in Nairobi: it can no longer be offered.
  assert.equal(await her.locator("[data-slot=my-shift]").filter({ hasText: "Wed 20 May" }).getByRole("button", { name: "Swap" }).count(), 0);
  await shot(her, "me-shifts-390");
  await saturday.getByRole("button", { name: "Swap" }).click();
  const asking = dialog(her, "Swap or give away this shift");
  await asking.getByRole("combobox", { name: "Colleague" }).click();
  await her.getByRole("option", { name: "Kamau Njoroge", exact: true }).click();
  await asking.getByRole("combobox", { name: "Their shift" }).click();
  await her.getByRole("option", { name: "Sun 24 May 06:00–14:00" }).click();
  await asking.getByLabel(/^Note/).fill("Church on Saturday");
  await shot(her, "ask-390");
  await asking.getByRole("button", { name: "Ask", exact: true }).click();
  await her.getByText("Asked Kamau Njoroge").waitFor({ timeout: 20_000 });
  await her.locator("[data-slot=my-swap]").getByText("Waiting for the colleague").waitFor({ timeout: 20_000 });
  await her.context().close();

  // Kamau agrees on his.
  const him = await openAs(KAMAU, "/me", "My work", PHONE);
  const asked = him.locator("[data-slot=my-swap]").filter({ hasText: "Achieng Otieno asked you" });
  await asked.waitFor({ timeout: 30_000 });
  await shot(him, "asked-390");
  await asked.getByRole("button", { name: "Agree" }).click();
  await him.getByText("You agreed: a manager decides next").waitFor({ timeout: 20_000 });
  await asked.getByText("Waiting for a decision").waitFor({ timeout: 20_000 });
  await him.context().close();

  // The owner approves it among the swaps waiting.
  const owner = await openAs(OWNER, "/people/shifts?tab=swaps", "Shifts");
  const waiting = owner.locator("[data-slot=shift-swap]").filter({ hasText: "Achieng Otieno with Kamau Njoroge" });
  await waiting.waitFor({ timeout: 30_000 });
  await shot(owner, "swaps");
  await waiting.getByRole("button", { name: "Approve" }).click();
  await dialog(owner, "Approve").getByRole("button", { name: "Approve" }).click();
  await owner.getByText("Swap approved").waitFor({ timeout: 20_000 });
  await waiting.getByText("Approved", { exact: true }).waitFor({ timeout: 20_000 });
  await owner.setViewportSize(PHONE);
  await shot(owner, "swaps-390");

  const after = await ok(book, OWNER, "shiftRota", [{ weekStart: MONDAY }]);
  const weekend = after.shifts.filter((shift) => shift.date >= "2026-05-23").map((shift) => [shift.date, shift.employeeName, shift.changedAfterPublish]);
  assert.deepEqual(weekend.sort(), [
    ["2026-05-23", "Kamau Njoroge", true],
    ["2026-05-24", "Achieng Otieno", true],
  ]);
});
