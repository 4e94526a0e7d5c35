// Leave in Chromium through the real engine, on Kenyan cloud books: HR adds the
// country's leave types and imports opening balances (a row for nobody refused and
// listed); Achieng, whose login is linked to her record, asks for more annual leave
// than she has in /me and sees the warning before she sends it with a note; the owner
// approves it in the approvals inbox and her balance shows the days taken (and comes
// out in the balances file); a company
// day added inside the leave counts it again (and once more when it is taken off and
// put back); HR adjusts her balance, shortens the
// leave, records another day and sick leave with its certificate and return day, and
// writes and archives a type of its own; a cap on carrying over shows what lapsed; expired
// days are forfeited from one balance row and extended from another; the calendar
// shows her away. Pages at 1360 and 390 px; screenshots go to
// build/web-screenshots/people-leave-*.png.
import assert from "node:assert/strict";
import { test } from "node:test";
import { harnessForFile, openCloudRecord, pageBeforeTheInterface, screenshots, setUpCloudBook } from "./helpers.mjs";
import { dismissToasts, pickDate, savedFile } from "./sales-helpers.mjs";

const OWNER = "wanjiku@example.com";
const STAFF = "achieng@example.com";
const DAY = "2026-05-20";
const BOOK = "Duka la Likizo";
const shot = screenshots("people-leave");
const harness = await harnessForFile({ webService: true, clock: `${DAY}T07:00:00Z` });
const fake = harness.webService;
const dialog = (page, name) => page.getByRole("dialog").filter({ hasText: name });

async function ok(book, email, method, args = []) {
  const reply = await fake.request("POST", `/v1/books/${book.bookId}/rpc`, {
    headers: { authorization: `Bearer ${fake.ticket(book.bookId, email)}` },
    body: { method, args },
  });
  const body = JSON.parse(reply.body.toString() || "null");
  assert.equal(reply.status, 200, `${method}: ${JSON.stringify(body)}`);
  return body?.result ?? body;
}

const particulars = (name, startDate) => ({
  employerName: BOOK, employerPostalAddress: "P.O. Box 1, Nairobi", employeeName: name, age: null, permanentAddress: "Nairobi", sex: null,
  jobDescription: "Shop attendant", startDate, continuousServiceFrom: startDate, duration: "Permanent", placeOfWork: "Nairobi", hoursOfWork: "45 hours a week",
  remuneration: 3_000_000, paymentInterval: "Monthly", leaveTerms: "21 days a year", sicknessTerms: "As the Act provides", pensionTerms: "NSSF", noticeTerms: "One month",
  collectiveAgreements: [], overseasTerms: null, writtenProbationClause: null,
});

const employee = (name, startDate) => ({
  dims: {}, id: null, name, surname: null, otherNames: null, kraPin: "A123456789B", identityNumber: null, nssfNumber: "NS-1", shaNumber: null, phone: null, email: null,
  paymentMethod: { kind: "cash" }, employmentType: "permanent", frequency: "monthly", startDate, endDate: null, jobTitle: "Shop attendant", resident: true,
  disabilityExemption: false, disabilityExpiry: null, basicPay: 3_000_000, recurringItems: [], customFields: {}, active: true,
});

/** A page on the cloud books signed in as `email`, at `path` with its heading shown. */
async function openAs(book, email, path, heading) {
  harness.host.auth.token = fake.signIn(email).token;
  const page = await pageBeforeTheInterface(harness);
  page.missing = new Set();
  page.on("response", (response) => {
    if (response.status() === 404) page.missing.add(new URL(response.url()).pathname);
  });
  await openCloudRecord(page, { id: book.bookId, bookId: book.bookId, serverUrl: fake.origin, name: BOOK });
  await page.goto(path);
  await page.getByRole("heading", { level: 1, name: heading }).waitFor({ timeout: 30_000 });
  return page;
}

/** HR's Record leave dialog, filled in for Achieng with the type and dates. */
async function recordLeaveFor(page, type, first, last) {
  await page.getByRole("button", { name: "Record leave" }).click();
  const recording = dialog(page, "Record leave");
  await recording.getByRole("combobox", { name: "Employee" }).click();
  await page.getByRole("option", { name: "Achieng Otieno" }).click();
  await recording.getByRole("combobox", { name: "Leave type" }).click();
  await page.getByRole("option", { name: type }).click();
  await pickDate(page, recording, "First day", first);
  await pickDate(page, recording, "Last day", last);
  return recording;
}

async function narrow(page, name) {
  await page.setViewportSize({ width: 390, height: 844 });
  await shot(page, `${name}-390`);
  await page.setViewportSize({ width: 1360, height: 900 });
}

test("leave seeded, opened, asked for in /me with its warning, approved, recounted for a holiday and shown on the calendar", async () => {
  fake.addUser({ email: OWNER, twoFactor: true });
  const staff = fake.addUser({ email: STAFF, name: "Achieng Otieno" });
  const book = fake.addBook({ owner: OWNER, name: BOOK, members: [{ email: STAFF, role: "staff" }] });
  await setUpCloudBook(fake, book, { owner: OWNER, name: BOOK });
  for (const module of ["hr", "approvals", "self_service", "leave"]) await ok(book, OWNER, "setModuleEnabled", [module, true]);
  const hired = await ok(book, OWNER, "hireEmployee", [{ employee: employee("Achieng Otieno", "2026-01-05"), contract: { kind: "permanent", startDate: "2026-01-05", particulars: particulars("Achieng Otieno", "2026-01-05") } }]);
  const achieng = hired.directory.id;
  await ok(book, OWNER, "linkEmployeeUser", [{ employeeId: achieng, userId: staff.id, note: "Her own login" }]);

  // HR: from People to Leave, the country's types added.
  const hr = await openAs(book, OWNER, "/people", "People");
  await narrow(hr, "people");
  await hr.getByRole("link", { name: "Leave", exact: true }).click();
  await hr.getByRole("heading", { level: 1, name: "Leave" }).waitFor();
  await hr.getByRole("tab", { name: "Leave types" }).click();
  await hr.getByRole("button", { name: "Add the country's leave types" }).first().click();
  const annual = hr.locator("[data-slot=leave-type]").filter({ hasText: "Annual leave" });
  await annual.waitFor({ timeout: 20_000 });
  await dismissToasts(hr);
  // Marked by what the country's law says: marriage leave is the employer's choice.
  await annual.getByText("Statutory", { exact: true }).waitFor();
  await hr.locator("[data-slot=leave-type]").filter({ hasText: "Marriage leave" }).getByText("Common practice", { exact: true }).waitFor();
  await shot(hr, "types");
  await narrow(hr, "types");
  const types = await ok(book, OWNER, "leaveTypes");
  assert.ok(types.some((type) => type.packKey === "ke.annual"), "the pack's annual leave is in place");

  // Opening balances pasted: one row for nobody is refused and listed, the other taken.
  await hr.getByRole("tab", { name: "Balances" }).click();
  await hr.getByRole("button", { name: "Import opening balances" }).click();
  const importing = dialog(hr, "Import opening balances");
  await importing.getByLabel("Opening balances").fill(`staff number,type,days,as at\n${achieng},ke.annual,3,2026-01-05\nS-404,ke.annual,2,2026-01-05\n`);
  await importing.getByRole("button", { name: "Import" }).click();
  await importing.getByText("Row 3: No employee has this staff number").waitFor({ timeout: 20_000 });
  await shot(hr, "import-refused");
  await importing.getByRole("button", { name: "Done" }).click();
  await dismissToasts(hr);
  await hr.context().close();

  // Achieng in /me: more than she has, the warning shown before she sends it with a note.
  const me = await openAs(book, STAFF, "/me", "My work");
  await me.getByRole("table", { name: "Balances" }).getByText("Annual leave").waitFor({ timeout: 20_000 });
  await me.getByRole("button", { name: "Request leave" }).click();
  const asking = dialog(me, "Request leave");
  await asking.getByRole("combobox", { name: "Leave type" }).click();
  await me.getByRole("option", { name: "Annual leave" }).click();
  await pickDate(me, asking, "First day", "2026-06-08");
  await pickDate(me, asking, "Last day", "2026-06-26");
  await asking.locator("[data-slot=leave-warnings]").getByText(/Available .* requesting/).waitFor({ timeout: 20_000 });
  await shot(me, "request-warning");
  await narrow(me, "request-warning");
  await asking.getByRole("button", { name: "Send request" }).click();
  await asking.getByText("Add a note to go ahead.").waitFor();
  await asking.getByLabel("Note to go ahead").fill("Family wedding upcountry; agreed with Wanjiku");
  await asking.getByRole("button", { name: "Send request" }).click();
  await me.getByText("Leave request sent").waitFor({ timeout: 20_000 });
  await dismissToasts(me);
  await me.locator("[data-slot=my-leave-request]").filter({ hasText: "Waiting" }).waitFor();
  await shot(me, "me");
  await narrow(me, "me");
  await me.context().close();
  const [asked] = await ok(book, OWNER, "leaveRequests", [{ employeeId: achieng }]);
  assert.equal(asked.status, "submitted");
  assert.equal(asked.input.overrideNote, "Family wedding upcountry; agreed with Wanjiku");

  // The owner approves it in the approvals inbox, reached from the request.
  const owner = await openAs(book, OWNER, "/people/leave", "Leave");
  const waiting = owner.locator("[data-slot=leave-request]").filter({ hasText: "Achieng Otieno" });
  await waiting.waitFor({ timeout: 20_000 });
  await shot(owner, "requests");
  await waiting.getByRole("link", { name: "Decide in Approvals" }).click();
  await owner.getByRole("heading", { level: 1, name: "Approvals" }).waitFor({ timeout: 20_000 });
  const item = owner.locator('[data-slot="inbox-waiting"]').getByRole("listitem").first();
  await item.waitFor({ timeout: 20_000 });
  await shot(owner, "inbox");
  await item.getByRole("button", { name: "Approve" }).click();
  await owner.getByRole("dialog").getByRole("button", { name: "Approve" }).click();
  await owner.getByText("Nothing waits for your approval.").waitFor({ timeout: 20_000 });
  await dismissToasts(owner);
  const approved = await ok(book, OWNER, "getLeaveRequest", [asked.id]);
  assert.equal(approved.status, "approved");

  // Her balance shows the days taken.
  await owner.goto(`/people/${achieng}`);
  await owner.getByRole("heading", { level: 1, name: "Achieng Otieno" }).waitFor({ timeout: 20_000 });
  await owner.getByRole("link", { name: "Leave", exact: true }).click();
  await owner.getByRole("tab", { name: "Balances", selected: true }).waitFor();
  const balance = owner.locator("[data-slot=leave-balance]").filter({ hasText: "Annual leave" });
  await balance.waitFor({ timeout: 20_000 });
  const [taken] = (await ok(book, OWNER, "leaveBalances", [{ employeeId: achieng }])).filter((row) => row.typeId === "lt:ke.annual");
  assert.equal(taken.takenMilli, asked.preview.daysMilli);
  await owner.locator("[data-slot=ledger-row]").filter({ hasText: "Taken" }).waitFor();
  await shot(owner, "balances");
  await narrow(owner, "balances");
  // Everyone's balances on the day come out in the columns the import reads.
  const csv = (await savedFile(harness, owner.getByRole("button", { name: "Download balances" }), `leave-balances-${DAY}.csv`)).toString("utf8");
  assert.equal(csv.split("\r\n")[0], "staff number,type,days,as at");
  assert.ok(csv.includes(`${achieng},ke.annual,-5.000,${DAY}`), csv);
  await dismissToasts(owner);

  // A company day inside the approved leave: the request is counted again.
  await owner.getByRole("tab", { name: "Holidays" }).click();
  await owner.getByRole("button", { name: "Add a holiday" }).click();
  const adding = dialog(owner, "Add a holiday");
  await pickDate(owner, adding, "Date", "2026-06-10");
  await adding.getByLabel("Name").fill("Staff day");
  await adding.getByRole("button", { name: "Add", exact: true }).click();
  await owner.getByText("1 approved leave request counted again").waitFor({ timeout: 20_000 });
  await owner.locator("[data-slot=holiday]").filter({ hasText: "Staff day" }).waitFor();
  await shot(owner, "holidays");
  await dismissToasts(owner);
  // Taken off again, the day counts once more, and the screen says so.
  await owner.locator("[data-slot=holiday]").filter({ hasText: "Staff day" }).getByRole("button", { name: "Take off" }).click();
  await dialog(owner, "Take Staff day off the calendar?").getByRole("button", { name: "Take off" }).click();
  await owner.getByText("1 approved leave request(s) now count this day again.").waitFor({ timeout: 20_000 });
  await owner.locator("[data-slot=holiday]").filter({ hasText: "Staff day" }).getByText("Off the calendar").waitFor();
  await dismissToasts(owner);
  await owner.locator("[data-slot=holiday]").filter({ hasText: "Staff day" }).getByRole("button", { name: "Put back" }).click();
  await owner.getByText("Staff day back on the calendar").waitFor({ timeout: 20_000 });
  await dismissToasts(owner);
  const [recounted] = (await ok(book, OWNER, "leaveBalances", [{ employeeId: achieng }])).filter((row) => row.typeId === "lt:ke.annual");
  // The day comes back as an adjustment beside what was taken.
  assert.deepEqual([recounted.takenMilli, recounted.adjustedMilli - taken.adjustedMilli, recounted.availableMilli - taken.availableMilli], [asked.preview.daysMilli, 1_000, 1_000]);

  // Two days given back by hand, with the reason, land in her ledger.
  await owner.getByRole("tab", { name: "Balances" }).click();
  await owner.getByRole("button", { name: "Adjust", exact: true }).click();
  const adjusting = dialog(owner, "Adjust a balance");
  await adjusting.getByRole("combobox", { name: "Leave type" }).click();
  await owner.getByRole("option", { name: "Annual leave" }).click();
  await adjusting.getByLabel("Days").fill("2");
  await adjusting.getByLabel("Note").fill("Worked on Labour Day");
  await adjusting.getByRole("button", { name: "Save" }).click();
  await owner.locator("[data-slot=ledger-row]").filter({ hasText: "Worked on Labour Day" }).waitFor({ timeout: 20_000 });
  await dismissToasts(owner);

  // She comes back early: the leave is shortened to the 19th.
  await owner.getByRole("tab", { name: "Requests" }).click();
  await owner.getByRole("radio", { name: "Approved" }).click();
  await owner.locator("[data-slot=leave-request]").filter({ hasText: "Achieng Otieno" }).getByRole("button", { name: "Shorten" }).click();
  const shortening = dialog(owner, "Shorten Achieng Otieno's leave?");
  await pickDate(owner, shortening, "New last day of leave", "2026-06-19");
  await shortening.getByLabel("Early return or recall").fill("Back early for stock-taking");
  await shot(owner, "shorten");
  await shortening.getByRole("button", { name: "Shorten" }).click();
  await owner.getByText("Leave shortened").waitFor({ timeout: 20_000 });
  await owner.locator("[data-slot=leave-request]").filter({ hasText: "back on duty after 19 Jun 2026" }).waitFor();
  await dismissToasts(owner);
  assert.equal((await ok(book, OWNER, "getLeaveRequest", [asked.id])).actualEndDate, "2026-06-19");

  // HR records a day of compassionate leave for her, approved at once.
  const recording = await recordLeaveFor(owner, "Compassionate leave", "2026-07-06", "2026-07-06");
  await recording.getByText("Takes 1 day").waitFor({ timeout: 20_000 });
  await shot(owner, "record");
  await recording.getByRole("button", { name: "Record" }).click();
  await owner.getByText("Leave recorded for Achieng Otieno").waitFor({ timeout: 20_000 });
  await owner.locator("[data-slot=leave-request]").filter({ hasText: "Compassionate leave" }).waitFor();
  await dismissToasts(owner);

  // Sick leave: HR attaches the certificate and gives the return day, so nothing is left to override.
  const sick = await recordLeaveFor(owner, "Sick leave", "2026-07-13", "2026-07-14");
  const warnings = sick.locator("[data-slot=leave-warnings]");
  await warnings.getByText("Attach the certificate.").waitFor({ timeout: 20_000 });
  const chooser = owner.waitForEvent("filechooser");
  await sick.getByRole("button", { name: "Choose the certificate" }).click();
  await (await chooser).setFiles({ name: "sick-note.pdf", mimeType: "application/pdf", buffer: Buffer.from("%PDF-1.4\n%%EOF\n") });
  await sick.getByText("sick-note.pdf").waitFor({ timeout: 20_000 });
  await pickDate(owner, sick, /^Expected back on/, "2026-07-15");
  await sick.getByText("Takes 2 days").waitFor({ timeout: 20_000 });
  await warnings.getByText("Attach the certificate.").waitFor({ state: "detached", timeout: 20_000 });
  await shot(owner, "sick-certificate");
  await narrow(owner, "sick-certificate");
  await sick.getByRole("button", { name: "Record" }).click();
  await owner.locator("[data-slot=leave-request]").filter({ hasText: "Sick leave" }).waitFor({ timeout: 20_000 });
  await dismissToasts(owner);
  const [sickLeave] = (await ok(book, OWNER, "leaveRequests", [{ employeeId: achieng }])).filter((row) => row.input.typeId === "lt:ke.sick");
  assert.ok(sickLeave.input.attachmentId, "the certificate is kept with the request");
  assert.equal(sickLeave.input.expectedReturnDate, "2026-07-15");
  assert.equal(sickLeave.input.overrideNote, null);

  // A leave type of the business's own, then archived.
  await owner.getByRole("tab", { name: "Leave types" }).click();
  await owner.getByRole("button", { name: "New leave type" }).click();
  const writing = dialog(owner, "New leave type");
  await writing.getByLabel("Name").fill("Birthday leave");
  await writing.getByLabel("Entitlement a year").fill("1");
  await shot(owner, "type-form");
  await writing.getByRole("button", { name: "Save" }).click();
  const birthday = owner.locator("[data-slot=leave-type]").filter({ hasText: "Birthday leave" });
  await birthday.waitFor({ timeout: 20_000 });
  await dismissToasts(owner);
  await birthday.getByRole("button", { name: "Archive" }).click();
  await dialog(owner, "Archive Birthday leave?").getByRole("button", { name: "Archive" }).click();
  await birthday.getByText("Archived", { exact: true }).waitFor({ timeout: 20_000 });
  await dismissToasts(owner);

  // With a cap on what may be carried over, the days beyond it lapse when 2026 ends: the
  // balance and the ledger both show them, so the row adds up.
  const [annualType] = (await ok(book, OWNER, "leaveTypes")).filter((type) => type.id === "lt:ke.annual");
  // The list's statutory mark is no part of the record a save takes.
  const capped = { ...annualType };
  delete capped.statutory;
  await ok(book, OWNER, "saveLeaveType", [{ ...capped, carryOverMaxMilli: 2_000 }]);
  await owner.getByRole("tab", { name: "Balances" }).click();
  await owner.getByRole("button", { name: /^As at/ }).click();
  const picker = owner.locator("[role=dialog]").filter({ has: owner.getByRole("grid") }).last();
  await picker.getByRole("combobox", { name: "Year" }).selectOption("2027");
  await picker.getByRole("combobox", { name: "Month" }).selectOption({ label: "January" });
  await picker.getByRole("button", { name: "4 January 2027", exact: true }).click();
  await owner.locator("[data-slot=ledger-row]").filter({ hasText: "Lapsed at the carry-over cap · Annual leave" }).waitFor({ timeout: 20_000 });
  const [lapsed] = (await ok(book, OWNER, "leaveBalances", [{ employeeId: achieng, asAt: "2027-01-04" }])).filter((row) => row.typeId === "lt:ke.annual");
  assert.ok(lapsed.lapsedMilli > 0, JSON.stringify(lapsed));
  assert.equal(lapsed.accruedMilli + lapsed.adjustedMilli - lapsed.takenMilli - lapsed.lapsedMilli, lapsed.availableMilli);
  await shot(owner, "lapsed");

  // The calendar of June shows her away.
  await owner.getByRole("tab", { name: "Calendar" }).click();
  await owner.getByRole("button", { name: "Next month" }).click();
  await owner.getByRole("table", { name: "Who is away" }).getByRole("rowheader", { name: "Achieng Otieno" }).waitFor({ timeout: 20_000 });
  await shot(owner, "calendar");
  await owner.setViewportSize({ width: 390, height: 844 });
  await owner.getByRole("list", { name: "Who is away" }).getByText("Achieng Otieno").waitFor();
  await shot(owner, "calendar-390");
  // Cloud books on the desktop ask the host for a station proof it does not hold.
  assert.deepEqual([...owner.missing], ["/ipc/etims_station_proof"]);
  assert.deepEqual(owner.problems.filter((problem) => !/status of 404/.test(problem)), []);
});

// New cloud books of the owner's with leave on, where one person was hired on 5 June 2023
// and the country's leave types are in.
async function hiredThreeYearsBack(owner, name) {
  fake.addUser({ email: owner, twoFactor: true });
  const book = fake.addBook({ owner, name: BOOK, members: [] });
  await setUpCloudBook(fake, book, { owner, name: BOOK });
  for (const module of ["hr", "approvals", "leave"]) await ok(book, owner, "setModuleEnabled", [module, true]);
  const hired = await ok(book, owner, "hireEmployee", [{ employee: employee(name, "2023-06-05"), contract: { kind: "permanent", startDate: "2023-06-05", particulars: particulars(name, "2023-06-05") } }]);
  await ok(book, owner, "seedLeaveTypes");
  return { book, id: hired.directory.id };
}

// Three years on the books: annual leave of 2023 expired last June and still counted
// until HR decides it, shown apart with its decisions at hand; sick, paternity and
// maternity leave granted afresh each year, the years before lapsed, none carried over.
test("a person hired three years back reads balances that add up, the expired days apart and no event leave carried over", async () => {
  const owner = "njeri@example.com";
  const { book, id: baraka } = await hiredThreeYearsBack(owner, "Baraka Mwangi");
  const balances = Object.fromEntries((await ok(book, owner, "leaveBalances", [{ employeeId: baraka }])).map((row) => [row.typeId, row]));
  for (const [type, available] of [["lt:ke.annual", 61_250], ["lt:ke.sick", 14_000], ["lt:ke.paternity", 14_000], ["lt:ke.maternity", 3_000]]) {
    const row = balances[type];
    assert.equal(row.availableMilli, available, type);
    assert.equal(row.accruedMilli + row.adjustedMilli - row.takenMilli - row.lapsedMilli, row.availableMilli, `${type} adds up`);
  }

  const hr = await openAs(book, owner, `/people/${baraka}`, "Baraka Mwangi");
  await hr.getByRole("link", { name: "Leave", exact: true }).click();
  await hr.getByRole("tab", { name: "Balances", selected: true }).waitFor();
  const annual = hr.locator("[data-slot=leave-balance]").filter({ hasText: "Annual leave" });
  await annual.waitFor({ timeout: 20_000 });
  await annual.locator("[data-slot=leave-expired]").getByText(/^10\.5 days expired on .*: still in Available until forfeited, paid out or extended/).waitFor();
  await annual.getByText("incl. 10.5 days expired").waitFor();
  await annual.getByText("61.25 days", { exact: false }).first().waitFor();
  const sick = hr.locator("[data-slot=leave-balance]").filter({ hasText: "Sick leave" });
  assert.match(await sick.innerText(), /50\.167\s+0\s+0\s+36\.167\s+14 days/, "the sick row reads as it adds up, each figure as it stands");
  await shot(hr, "three-years");
  await narrow(hr, "three-years");

  // HR forfeits the expired days from the row: the dialog comes filled in.
  await annual.getByRole("button", { name: "Forfeit" }).click();
  const forfeit = dialog(hr, "Forfeit leave days");
  assert.equal(await forfeit.getByRole("textbox", { name: "Days" }).inputValue(), "10.5");
  await forfeit.getByRole("textbox", { name: "Note" }).fill("Not taken in time, agreed with Baraka");
  await forfeit.getByRole("button", { name: "Save" }).click();
  await annual.getByText("50.75 days").waitFor({ timeout: 20_000 });
  assert.equal(await annual.locator("[data-slot=leave-expired]").count(), 0, "decided, the expired days are gone from the row");
  await shot(hr, "three-years-forfeited");
});

// The same three years for Wanjiru, whose expired days HR keeps for her instead: Extend
// on the row gives them a new expiry date with a note; they stay in Available, now
// expiring later, and the ledger says so.
test("HR extends expired days from the balance row", async () => {
  const owner = "kamau@example.com";
  const { book, id } = await hiredThreeYearsBack(owner, "Wanjiru Kamau");

  const hr = await openAs(book, owner, `/people/${id}`, "Wanjiru Kamau");
  await hr.getByRole("link", { name: "Leave", exact: true }).click();
  await hr.getByRole("tab", { name: "Balances", selected: true }).waitFor();
  const annual = hr.locator("[data-slot=leave-balance]").filter({ hasText: "Annual leave" });
  await annual.locator("[data-slot=leave-expired]").getByText(/^10\.5 days expired on /).waitFor({ timeout: 20_000 });
  await annual.getByRole("button", { name: "Extend" }).click();
  const extend = dialog(hr, "Extend expired days");
  await extend.getByText(/^10\.5 days expired on 30 Jun 2025\./).waitFor();
  await extend.getByRole("button", { name: "Save" }).click();
  await extend.getByText("Add a note for the extension").waitFor();
  await pickDate(hr, extend, "New expiry date", "2026-12-31");
  await extend.getByRole("textbox", { name: "Note" }).fill("Kept for her study leave in December");
  await shot(hr, "extend");
  await extend.getByRole("button", { name: "Save" }).click();
  await annual.getByText("10.5 days expire on 31 Dec 2026").waitFor({ timeout: 20_000 });
  assert.equal(await annual.locator("[data-slot=leave-expired]").count(), 0, "extended, the days no longer read as expired");
  await annual.getByText("61.25 days", { exact: false }).first().waitFor();
  const ledger = hr.getByRole("list", { name: "Leave ledger" });
  await ledger.getByText(/Extended · Annual leave/).waitFor();
  await ledger.getByText(/until 31 Dec 2026 · Kept for her study leave in December/).waitFor();
  await shot(hr, "extended");
});
