// The employee's own space in Chromium through the real engine, on Kenyan cloud books:
// Achieng, a member linked to her employee record, is taken from Home to her own space and
// finds "Me" in the navigation (the owner, linked to nobody, does not); her summary shows April's net pay and the handbook
// to read, which she reads and acknowledges with the privacy notice; she downloads her
// payslip, her P9 and her data (JSON and PDF); she asks for an employment letter,
// withdraws it, asks again and opens the PDF once HR issued it; she asks HR to change
// her phone and withdraws it; as Kamau's manager she sees him in her team and declines
// the leave he asked her to approve; Kamau finds his teammate Chebet away on the team
// calendar. Last, her employment ended, /me reads on, says what she may still do, and
// offers nothing to ask for, leave included. Pages at 1360 and 390 px; screenshots go to build/web-screenshots/people-me-*.png.
import assert from "node:assert/strict";
import { test } from "node:test";
import { harnessForFile, screenshots, setUpCloudBook } from "./helpers.mjs";
import { cloudCaller, downloaded, hirer, opener, PHONE } from "./people-seeds.mjs";
import { dismissToasts, pdfText } from "./sales-helpers.mjs";

const OWNER = "wanjiku@example.com";
const ACHIENG = "achieng@example.com";
const KAMAU = "kamau@example.com";
const BOOK = "Duka la Wafanyakazi";
const DESKTOP = { width: 1360, height: 900 };
const shot = screenshots("people-me");
const harness = await harnessForFile({ webService: true, clock: "2026-05-20T06:00:00Z" });
const fake = harness.webService;
const ok = cloudCaller(fake);
const dialog = (page, name) => page.getByRole("dialog").filter({ hasText: name });

async function tab(page, name) {
  await page.getByRole("tab", { name, exact: true }).click();
}

/** The same page narrowed to a phone, its screenshot, and back. */
async function both(page, name) {
  await page.evaluate(() => globalThis.scrollTo(0, 0));
  await shot(page, name);
  await page.setViewportSize(PHONE);
  await shot(page, `${name}-390`);
  await page.setViewportSize(DESKTOP);
}

test("an employee's own space: summary, pay, documents, letters, profile changes, team approvals, and read-only after leaving", async () => {
  fake.addUser({ email: OWNER, twoFactor: true });
  const achiengUser = fake.addUser({ email: ACHIENG, name: "Achieng Otieno" });
  const kamauUser = fake.addUser({ email: KAMAU, name: "Kamau Njoroge" });
  const book = fake.addBook({ owner: OWNER, name: BOOK, members: [{ email: ACHIENG, role: "staff", perms: ["requests.create", "attendance.record"] }, { email: KAMAU, role: "staff" }] });
  await setUpCloudBook(fake, book, { owner: OWNER, name: BOOK });
  for (const module of ["hr", "approvals", "self_service", "leave", "payroll"]) await ok(book, OWNER, "setModuleEnabled", [module, true]);
  const hire = hirer(ok, book, OWNER, BOOK);
  const openAs = opener(harness, fake, book, BOOK);
  const achieng = await hire("Achieng Otieno");
  const kamau = await hire("Kamau Njoroge", { managerId: achieng });
  const chebet = await hire("Chebet Kiprop", { managerId: achieng });
  await ok(book, OWNER, "linkEmployeeUser", [{ employeeId: achieng, userId: achiengUser.id, note: "Her own login" }]);
  await ok(book, OWNER, "linkEmployeeUser", [{ employeeId: kamau, userId: kamauUser.id, note: "His own login" }]);
  await ok(book, OWNER, "seedLeaveTypes");

  // April's pay, posted; the handbook and the privacy notice, issued.
  const run = await ok(book, OWNER, "createPayrollRun", [{ period: "2026-04", frequency: "monthly", payDate: "2026-04-28", kind: "regular" }]);
  await ok(book, OWNER, "approvePayrollRun", [run.id, null]);
  const [slip] = await ok(book, ACHIENG, "myPayslips", [null]);
  for (const [kind, title, bodyMd] of [
    ["handbook", "Staff handbook", "Hours are 8 to 5.\nClose the till before you leave."],
    ["privacy_notice", "How we keep your data", "We keep your records for payroll and the law."],
  ]) {
    const saved = await ok(book, OWNER, "savePolicy", [{ kind, title, version: 1, bodyMd }]);
    await ok(book, OWNER, "issuePolicy", [saved.id]);
  }

  // Kamau asks for two days; Achieng, his manager, is named to decide.
  await ok(book, OWNER, "saveApprovalPolicy", [{ docKind: "leave_request", minAmount: 0, steps: [{ kind: "person", id: achiengUser.id }] }]);
  const annual = (await ok(book, OWNER, "leaveTypes")).find((type) => type.packKey === "ke.annual");
  await ok(book, KAMAU, "requestLeave", [{ typeId: annual.id, startDate: "2026-06-01", endDate: "2026-06-02", halfStart: false, halfEnd: false, reason: "Moving house", overrideNote: "Agreed with Achieng" }]);
  // HR records Chebet's two days off next week: Kamau's teammate away.
  await ok(book, OWNER, "recordLeave", [{ employeeId: chebet, typeId: annual.id, startDate: "2026-05-25", endDate: "2026-05-26", halfStart: false, halfEnd: false, reason: "Family visit", overrideNote: "Agreed" }]);

  // The owner is linked to nobody: no "Me" for her.
  const owner = await openAs(OWNER, "/people", "People");
  await owner.getByRole("link", { name: "Payroll", exact: true }).waitFor({ timeout: 30_000 });
  assert.equal(await owner.getByRole("link", { name: "Me", exact: true }).count(), 0);
  await owner.context().close();

  // Achieng's home is her own space; her summary: April's net pay, the policies to read.
  const me = await openAs(ACHIENG, "/", "My work", DESKTOP);
  await me.waitForURL((url) => url.pathname === "/me");
  await me.getByRole("link", { name: "Me", exact: true }).waitFor({ timeout: 30_000 });
  const glance = me.getByRole("region", { name: "At a glance" });
  await glance.getByText(`KSh ${(slip.netPay / 100).toLocaleString("en-KE", { minimumFractionDigits: 2 })}`).waitFor({ timeout: 20_000 });
  await me.locator("[data-slot=policies-to-read]").getByText("2 policies to read").waitFor();
  await both(me, "time");

  // Documents: the handbook read and acknowledged; the privacy notice too.
  await me.locator("[data-slot=policies-to-read]").getByRole("button", { name: "Read" }).click();
  const handbook = me.locator("[data-slot=my-policy]").filter({ hasText: "Staff handbook" });
  await handbook.getByText("Not acknowledged yet").waitFor({ timeout: 20_000 });
  await handbook.getByRole("button", { name: "Read" }).click();
  const reading = dialog(me, "Staff handbook");
  await reading.getByText("Close the till before you leave.").waitFor();
  await shot(me, "policy");
  await reading.getByRole("button", { name: "I have read this" }).click();
  await handbook.getByText(/^Acknowledged /).waitFor({ timeout: 20_000 });
  const privacy = me.getByRole("list", { name: "Privacy notice" }).locator("[data-slot=my-policy]");
  await privacy.getByRole("button", { name: "Read" }).click();
  await dialog(me, "How we keep your data").getByRole("button", { name: "I have read this" }).click();
  await privacy.getByText(/^Acknowledged /).waitFor({ timeout: 20_000 });
  await dismissToasts(me);
  const acks = await ok(book, OWNER, "hrPolicyAcks", [(await ok(book, ACHIENG, "myPolicies")).find((policy) => policy.input.kind === "handbook").id]);
  assert.deepEqual(acks.map((ack) => [ack.input.employeeId, ack.input.method]), [[achieng, "self"]]);

  // A letter asked for, withdrawn, asked again; HR issues it and its PDF opens.
  await me.getByRole("button", { name: "Ask for a letter" }).click();
  const asking = dialog(me, "Ask HR for an employment letter");
  await asking.getByRole("button", { name: "Send to HR" }).click();
  await asking.getByText("Say what the letter is for").waitFor();
  await asking.getByLabel("What it is for").fill("Opening a bank account");
  await asking.getByRole("button", { name: "Send to HR" }).click();
  const letter = me.locator("[data-slot=my-letter]").filter({ hasText: "Opening a bank account" });
  await letter.getByText("Waiting for HR").waitFor({ timeout: 20_000 });
  assert.equal(await me.getByRole("button", { name: "Ask for a letter" }).count(), 0, "one request at a time");
  await letter.getByRole("button", { name: "Withdraw" }).click();
  await dialog(me, "Withdraw this letter request?").getByRole("button", { name: "Withdraw" }).click();
  await letter.getByText("Withdrawn").waitFor({ timeout: 20_000 });
  await me.getByRole("button", { name: "Ask for a letter" }).click();
  await asking.getByLabel("What it is for").fill("Visa application");
  await asking.getByLabel("Addressed to").fill("The Embassy");
  await asking.getByRole("button", { name: "Send to HR" }).click();
  const visa = me.locator("[data-slot=my-letter]").filter({ hasText: "Visa application" });
  await visa.getByText("Waiting for HR").waitFor({ timeout: 20_000 });
  const [asked] = await ok(book, ACHIENG, "myEmploymentLetters");
  await ok(book, OWNER, "issueEmploymentLetter", [{ id: asked.id }]);
  await me.reload();
  await visa.getByText("Issued", { exact: true }).waitFor({ timeout: 30_000 });
  const letterPdf = await downloaded(me, visa.getByRole("button", { name: "Letter PDF: Visa application" }));
  assert.equal(letterPdf.name, `employment-letter-${asked.id}.pdf`);
  assert.match(pdfText(letterPdf.bytes), /To: The Embassy/);
  await dismissToasts(me);

  // Her data, both ways: the JSON holds every section; the PDF is the same text.
  const json = await downloaded(me, me.getByRole("button", { name: "Download (JSON)" }));
  assert.equal(json.name, "my-data.json");
  const data = JSON.parse(json.bytes.toString("utf8"));
  assert.equal(data.employee.name, "Achieng Otieno");
  assert.equal(data.payslips.length, 1);
  const pdf = await downloaded(me, me.getByRole("button", { name: "Download (PDF)" }));
  assert.equal(pdf.name, "my-data.pdf");
  assert.match(pdfText(pdf.bytes), /My employment records/);
  await dismissToasts(me);
  await both(me, "documents");

  // Pay: April's payslip and the year's P9.
  await tab(me, "Pay");
  const april = me.locator("[data-slot=my-payslip]").filter({ hasText: "April 2026" });
  await april.waitFor({ timeout: 20_000 });
  const payslip = await downloaded(me, april.getByRole("button", { name: "Payslip PDF for April 2026" }));
  assert.equal(payslip.name, "payslip-2026-04.pdf");
  assert.match(pdfText(payslip.bytes), /Employee: Achieng Otieno/);
  const p9 = await downloaded(me, me.getByRole("button", { name: "Get P9" }));
  assert.equal(p9.name, "p9-2026.pdf");
  assert.match(pdfText(p9.bytes), /Month 04: gross/);
  await both(me, "pay");

  // Profile: a new phone asked for, listed waiting, then withdrawn.
  await tab(me, "Profile");
  await me.getByRole("button", { name: "Ask for a change" }).click();
  const changing = dialog(me, "Ask HR to change your details");
  await changing.getByLabel("New value").fill("0712 345 678");
  await changing.getByRole("button", { name: "Send to HR" }).click();
  const change = me.locator("[data-slot=my-change]").filter({ hasText: "Personal phone: 0712 345 678" });
  await change.getByText("Waiting for HR").waitFor({ timeout: 20_000 });
  await dismissToasts(me);
  await both(me, "profile");
  await change.getByRole("button", { name: "Withdraw" }).click();
  await dialog(me, "Withdraw this change request?").getByRole("button", { name: "Withdraw" }).click();
  await change.getByText("Withdrawn").waitFor({ timeout: 20_000 });
  await dismissToasts(me);

  // Team: Kamau in her team, his leave waiting for her; declined, with the reason asked.
  await tab(me, "Team");
  await me.locator("[data-slot=team-member]").filter({ hasText: "Kamau Njoroge" }).waitFor({ timeout: 20_000 });
  const waiting = me.locator("[data-slot=my-approval]").first();
  await waiting.waitFor({ timeout: 20_000 });
  await both(me, "team");
  await waiting.getByRole("button", { name: "Decline" }).click();
  const declining = dialog(me, "Decline this?");
  await declining.getByRole("button", { name: "Decline" }).click();
  await declining.getByText("Write a note first.").waitFor();
  await declining.getByLabel("Why").fill("Stock count that week");
  await declining.getByRole("button", { name: "Decline" }).click();
  await me.getByText("Nothing waits for your approval").waitFor({ timeout: 20_000 });
  const [his] = await ok(book, KAMAU, "myLeave").then((leave) => leave.requests);
  assert.equal(his.status, "rejected");
  await me.context().close();

  // Kamau, who reports to Achieng, sees his teammate Chebet away on the team calendar.
  const him = await openAs(KAMAU, "/me?tab=team", "My work", DESKTOP);
  await him.getByRole("table", { name: "Who is away" }).getByText("Chebet Kiprop").waitFor({ timeout: 30_000 });
  await both(him, "team-calendar");
  await him.context().close();

  // Her employment ended yesterday: /me reads on, and asks nothing.
  await ok(book, OWNER, "recordEmployeeEvent", [{ employeeId: achieng, kind: "exit", effectiveDate: "2026-05-19", data: { reason: "resignation" }, note: "" }]);
  const left = await openAs(ACHIENG, "/me?tab=documents", "My work", PHONE);
  await left.locator("[data-slot=me-read-only]").getByText("Your employment has ended, so self-service is read-only.").waitFor({ timeout: 30_000 });
  await left.locator("[data-slot=my-letter]").first().waitFor({ timeout: 20_000 });
  assert.equal(await left.getByRole("button", { name: "Ask for a letter" }).count(), 0);
  await left.getByRole("button", { name: "Download (JSON)" }).waitFor();
  await shot(left, "read-only-390");
  // What she may still do is said, and only that is offered: her leave reads, nothing is asked.
  await left.locator("[data-slot=me-read-only]").getByText(/You can still read your payslips, leave, documents and profile/).waitFor();
  await tab(left, "Time");
  await left.getByRole("table", { name: "Balances" }).getByText("Annual leave").waitFor({ timeout: 20_000 });
  assert.equal(await left.getByRole("button", { name: "Request leave" }).count(), 0, "a leaver asks for no leave");
  await shot(left, "read-only-time-390");
  assert.deepEqual(left.problems.filter((problem) => !/status of 404/.test(problem)), []);
});
