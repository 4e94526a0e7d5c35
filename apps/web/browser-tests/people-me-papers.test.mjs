// The employee's own attendance, contract and documents in Chromium through the real
// engine, on Kenyan cloud books: Achieng, a member linked to her employee record, finds
// May's days under Time (the day HR marked her present with its hours, the day absent with
// HR's note, her approved leave, the public holidays) and June's Madaraka Day; under Documents she reads her
// issued contract's PDF, says she has read it (which HR then sees as her own
// acknowledgement, and which is not asked again), and downloads the ID copy HR shares with
// her, while the medical report HR keeps to itself is not listed. Pages at 1360 and 390 px;
// screenshots go to build/web-screenshots/people-me-papers-*.png.
import assert from "node:assert/strict";
import { test } from "node:test";
import { harnessForFile, receiptPng, screenshots, setUpCloudBook } from "./helpers.mjs";
import { atBothWidths, cloudCaller, DESKTOP, downloaded, hirer, opener } from "./people-seeds.mjs";
import { dismissToasts, pdfText } from "./sales-helpers.mjs";

const OWNER = "wanjiku@example.com";
const ACHIENG = "achieng@example.com";
const BOOK = "Duka la Karatasi";
const both = atBothWidths(screenshots("people-me-papers"));
const harness = await harnessForFile({ webService: true, clock: "2026-05-20T06:00:00Z" });
const fake = harness.webService;
const ok = cloudCaller(fake);
const dialog = (page, name) => page.getByRole("dialog").filter({ hasText: name });

test("an employee's own attendance month, contract acknowledgement and shared documents", async () => {
  fake.addUser({ email: OWNER, twoFactor: true });
  const achiengUser = fake.addUser({ email: ACHIENG, name: "Achieng Otieno" });
  const book = fake.addBook({ owner: OWNER, name: BOOK, members: [{ email: ACHIENG, role: "staff" }] });
  await setUpCloudBook(fake, book, { owner: OWNER, name: BOOK });
  for (const module of ["hr", "self_service", "leave", "attendance", "payroll"]) await ok(book, OWNER, "setModuleEnabled", [module, true]);
  const achieng = await hirer(ok, book, OWNER, BOOK)("Achieng Otieno");
  await ok(book, OWNER, "linkEmployeeUser", [{ employeeId: achieng, userId: achiengUser.id, note: "Her own login" }]);

  // HR's side: the contract issued, two days marked, two days of leave, two papers filed.
  const [draft] = await ok(book, OWNER, "employeeContracts", [achieng]);
  await ok(book, OWNER, "issueContract", [draft.id]);
  await ok(book, OWNER, "recordAttendance", [{ date: "2026-05-18", rows: [{ employeeId: achieng, status: "present", hoursMilli: 8500, note: "" }] }]);
  await ok(book, OWNER, "recordAttendance", [{ date: "2026-05-19", rows: [{ employeeId: achieng, status: "absent", hoursMilli: null, note: "Sick child" }] }]);
  await ok(book, OWNER, "seedLeaveTypes");
  const annual = (await ok(book, OWNER, "leaveTypes")).find((type) => type.packKey === "ke.annual");
  await ok(book, OWNER, "recordLeave", [{ employeeId: achieng, typeId: annual.id, startDate: "2026-05-25", endDate: "2026-05-26", halfStart: false, halfEnd: false, reason: "Family visit", overrideNote: "Agreed" }]);
  const png = Array.from(receiptPng());
  for (const [title, kind, fieldClass, employeeVisible] of [
    ["National ID copy", "national_id", "general", true],
    ["Medical report", "medical", "general", false],
  ]) {
    const { id: attachmentId } = await ok(book, OWNER, "addHrAttachment", [{ mime: "image/png", bytes: png }]);
    await ok(book, OWNER, "saveEmployeeDocument", [{ employeeId: achieng, kind, title, attachmentId, fieldClass, expiresOn: title === "National ID copy" ? "2031-03-01" : null, employeeVisible }]);
  }

  const openAs = opener(harness, fake, book, BOOK);
  const me = await openAs(ACHIENG, "/me", "My work", DESKTOP);

  // Time: May as the books hold it; a stored day wins, leave fills the unmarked days.
  const month = me.getByRole("list", { name: "My attendance" });
  const day = (text) => month.locator("[data-slot=my-attendance-day]").filter({ hasText: text });
  await day("18 May 2026").getByText("8.5 h").waitFor({ timeout: 30_000 });
  await day("18 May 2026").getByText("Present").waitFor();
  await day("19 May 2026").getByText("Sick child").waitFor();
  await day("25 May 2026").getByText("On leave").waitFor();
  await day("26 May 2026").getByText("On leave").waitFor();
  // Labour Day and the Eid holiday of the pack fall on working days she was employed.
  await day("1 May 2026").getByText("Holiday").waitFor();
  await day("27 May 2026").getByText("Holiday").waitFor();
  assert.equal(await month.locator("[data-slot=my-attendance-day]").count(), 6);
  await me.getByRole("list", { name: "My attendance" }).scrollIntoViewIfNeeded();
  await both(me, "attendance");
  await me.getByRole("button", { name: "Next month" }).click();
  await me.getByRole("heading", { name: "June 2026" }).waitFor();
  await day("1 Jun 2026").getByText("Holiday").waitFor({ timeout: 20_000 });

  // Documents: the contract in force asks to be read and acknowledged.
  await me.getByRole("tab", { name: "Documents", exact: true }).click();
  const contracts = me.getByRole("region", { name: "My contracts" });
  await contracts.getByText("HR issued your contract. Read the PDF, then say you have read it.").waitFor({ timeout: 20_000 });
  const version = contracts.locator("[data-slot=my-contract]").filter({ hasText: "Version 1" });
  await version.getByText("Issued", { exact: true }).waitFor();
  const pdf = await downloaded(me, version.getByRole("button", { name: "PDF Version 1" }));
  assert.match(pdf.name, /\.pdf$/);
  assert.match(pdfText(pdf.bytes).replace(/\s+/g, " "), /Achieng Otieno/);
  await dismissToasts(me);
  await both(me, "contract-to-read");
  await version.getByRole("button", { name: "I have read this" }).click();
  const asking = dialog(me, "Acknowledge contract version 1?");
  await asking.getByText("You confirm you have received and read these terms.").waitFor();
  await both(me, "acknowledge");
  await asking.getByRole("button", { name: "I have read this" }).click();
  await me.getByText("Contract version 1 acknowledged").waitFor({ timeout: 20_000 });
  await version.getByText("Acknowledged 20 May 2026").waitFor({ timeout: 20_000 });
  assert.equal(await version.getByRole("button", { name: "I have read this" }).count(), 0, "acknowledged once");
  const [seen] = await ok(book, OWNER, "employeeContracts", [achieng]);
  assert.equal(seen.ackMethod, "self");

  // The papers HR shares with her, and only those.
  const papers = me.getByRole("region", { name: "My documents" });
  const id = papers.locator("[data-slot=my-document]").filter({ hasText: "National ID copy" });
  await id.getByText("Expires 1 Mar 2031").waitFor({ timeout: 20_000 });
  await id.getByText("National ID", { exact: true }).waitFor();
  assert.equal(await papers.getByText("Medical report").count(), 0, "a paper HR keeps to itself is not listed");
  const file = await downloaded(me, id.getByRole("button", { name: "Download National ID copy" }));
  assert.equal(file.name, "National ID copy.png");
  assert.deepEqual(Array.from(file.bytes), png);
  await dismissToasts(me);
  await papers.scrollIntoViewIfNeeded();
  await both(me, "documents");

  await me.context().close();
});
