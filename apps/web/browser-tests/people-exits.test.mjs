// Exits in Chromium through the real engine, on Kenyan cloud books: the owner finds Exits
// under People, starts Achieng's redundancy with the hearing and the labour officer's
// notice recorded but not the union's nor hers, and the exit lists those two as warnings;
// previews her final dues and changes the service pay with a reason; submission is
// stopped for want of a note on the warnings, then goes for approval, which the owner
// gives in the approvals inbox with a note (the exit is her own request); the offboarding
// checklist the approval starts is found under People and cleared with a note; settling
// puts her final pay into the month's pay run, and approving that run in Payroll settles
// the exit. The final dues letter and the certificate of service are downloaded and the
// certificate marked as issued. A member with HR rights but no pay rights records a
// death with the estate's papers, reads Kamau's resignation without its final dues or
// wages, and cancels it, giving a reason. Pages at 1360 and 390 px; screenshots go to
// build/web-screenshots/people-exits-*.png.
import assert from "node:assert/strict";
import { test } from "node:test";
import { harnessForFile, screenshots, setUpCloudBook } from "./helpers.mjs";
import { approveExitInInbox, approveExitPayRun, atBothWidths, choose, cloudCaller, DESKTOP, downloadedPdf as download, hirer, opener } from "./people-seeds.mjs";
import { dismissToasts, pickDate } from "./sales-helpers.mjs";

const OWNER = "wanjiku@example.com";
const BOOK = "Duka la Kuondoka";
const shot = screenshots("people-exits");
const both = atBothWidths(shot);
const harness = await harnessForFile({ webService: true, clock: "2026-06-25T07:00:00Z" });
const fake = harness.webService;
const ok = cloudCaller(fake);
const dialog = (page, name) => page.getByRole("dialog").filter({ hasText: name });

test("a redundancy from its evidence through clearance, final dues, approval and payroll to the certificate", async () => {
  fake.addUser({ email: OWNER, twoFactor: true });
  const book = fake.addBook({ owner: OWNER, name: BOOK });
  await setUpCloudBook(fake, book, { owner: OWNER, name: BOOK });
  for (const module of ["hr", "payroll", "final_dues", "approvals"]) await ok(book, OWNER, "setModuleEnabled", [module, true]);
  const hire = hirer(ok, book, OWNER, BOOK);
  await hire("Achieng Otieno");
  await hire("Kamau Njoroge");
  const open = opener(harness, fake, book, BOOK);

  // Exits is found under People.
  const hr = await open(OWNER, "/people", "People", DESKTOP);
  await hr.getByRole("link", { name: "Exits" }).click();
  await hr.getByRole("heading", { level: 1, name: "Exits" }).waitFor();
  await hr.getByText("No exits yet").waitFor({ timeout: 20_000 });

  // Starting: the evidence asked is the redundancy's.
  await hr.getByRole("button", { name: "Start an exit" }).first().click();
  const starting = dialog(hr, "Procedure evidence");
  // The pack's exit rules still await checking, and the form says so first.
  await starting.getByText("Check these defaults before using them. Overrides need a note.").waitFor();
  await choose(hr, starting, "Person", "Achieng Otieno");
  await choose(hr, starting, "Reason", "Redundancy");
  await pickDate(hr, starting, "Last day", "2026-06-30");
  await pickDate(hr, starting, "Notice given on", "2026-05-29");
  await choose(hr, starting, "Notice", "Worked");
  await starting.getByRole("switch", { name: "The reason was given to the employee" }).click();
  await starting.getByLabel("In the language the employee understands").fill("Kiswahili");
  await pickDate(hr, starting, "Hearing held on", "2026-05-27");
  await starting.getByRole("switch", { name: "A representative was allowed at the hearing" }).click();
  await pickDate(hr, starting, "Labour officer notified on", "2026-05-20");
  await starting.getByLabel("How those leaving were selected").fill("Last in, first out among the shop attendants");
  await shot(hr, "start");
  await starting.getByRole("button", { name: "Start an exit" }).click();

  // The exit: its terms and the two notices still missing.
  const card = hr.locator("[data-slot=exit]");
  await card.getByText("Redundancy", { exact: true }).first().waitFor({ timeout: 20_000 });
  await card.getByText("Draft", { exact: true }).waitFor();
  const warnings = card.locator("[data-slot=exit-warnings]");
  await warnings.getByText("Record the union notice, or note why it does not apply.").waitFor();
  await warnings.getByText("Record written notice to the employee, or note why it does not apply.").waitFor();
  assert.equal(await warnings.getByText("Notify the labour officer at least one month before redundancy.").count(), 0);
  await dismissToasts(hr);
  await both(hr, "draft");

  // Final dues: worked out afresh, then the service pay changed with its reason.
  await card.getByRole("tab", { name: "Dues" }).click();
  const dues = card.locator("[data-slot=dues]");
  await dues.getByRole("listitem", { name: "Severance pay" }).waitFor({ timeout: 20_000 });
  await card.getByRole("button", { name: "Change a figure" }).click();
  const changing = dialog(hr, "Change a figure");
  await choose(hr, changing, "Figure", "Service pay");
  await changing.getByLabel("Amount").fill("10,000");
  await changing.getByLabel("Why").fill("Agreed gratuity for the months outside NSSF");
  await changing.getByRole("button", { name: "Change a figure" }).click();
  const service = dues.getByRole("listitem", { name: "Service pay" });
  await service.getByText("Changed").waitFor();
  await service.getByText("KSh 10,000").waitFor();
  await dismissToasts(hr);
  await both(hr, "dues");

  // Submission waits for a note on the warnings, then goes for approval.
  await card.getByRole("button", { name: "Submit for approval" }).click();
  const submitting = hr.getByRole("alertdialog").or(dialog(hr, "Submit this exit?")).last();
  await submitting.getByRole("button", { name: "Submit for approval" }).click();
  await submitting.getByText("Review the warnings and add a note to continue.").waitFor();
  await submitting.getByLabel("Note").fill("The shop has no union; her notice letter was handed over in person.");
  await submitting.getByRole("button", { name: "Submit for approval" }).click();
  await card.getByText("Waiting for approval", { exact: true }).waitFor();
  await dismissToasts(hr);

  // The owner approves it in the inbox.
  await approveExitInInbox(hr, "Checked against the redundancy plan", "KSh 52,115.38");

  // Settling puts her final pay into June's pay run; approving that run settles the exit.
  await hr.goto("/people/exits");
  await hr.getByRole("list", { name: "Exits" }).getByRole("listitem", { name: "Achieng Otieno" }).click();
  await card.getByText("Approved", { exact: true }).waitFor();

  // Clearance: the offboarding checklist started with the approval, cleared with a note.
  await card.getByRole("tab", { name: "Clearance" }).click();
  const offboarding = card.getByRole("listitem", { name: "Complete the offboarding checklist" });
  await offboarding.getByRole("link", { name: "Open the offboarding tasks" }).click();
  await hr.getByRole("heading", { level: 1, name: "People" }).waitFor();
  // Her offboarding tasks fall due at her last day, after the onboarding still open.
  await hr.getByRole("button", { name: /^\d+ more$/ }).click();
  await hr.getByText("Change the leaver's team access to Employee (payslips and P9 stay open)").first().waitFor({ timeout: 20_000 });
  await shot(hr, "offboarding-tasks");
  await hr.goBack();
  await offboarding.getByRole("button", { name: /Mark cleared/ }).click();
  const clearing = dialog(hr, "Clear: Complete the offboarding checklist");
  await clearing.getByLabel("How it was cleared").fill("Keys and uniform returned");
  await clearing.getByRole("button", { name: "Mark cleared" }).click();
  await offboarding.getByText("Cleared", { exact: true }).waitFor();
  await offboarding.getByText("Keys and uniform returned").waitFor();
  await dismissToasts(hr);

  await card.getByRole("button", { name: "Settle through payroll" }).click();
  const settling = hr.getByRole("dialog").filter({ hasText: "Settle through payroll?" });
  await settling.getByRole("button", { name: "Settle through payroll" }).click();
  await settling.getByText("Review the warnings and add a note to continue.").waitFor();
  await settling.getByLabel("Note").fill("Service pay agreed; no union at the shop.");
  await settling.getByRole("button", { name: "Settle through payroll" }).click();
  const run = card.locator("[data-slot=exit-pay-run]");
  await run.getByText("Approving this pay run in Payroll settles the exit.").waitFor();
  assert.equal(await card.getByRole("button", { name: "Cancel the exit" }).count(), 0);
  await dismissToasts(hr);
  await both(hr, "pay-run");
  await approveExitPayRun(hr, run, "Achieng Otieno", "Wanjiku Mwangi");
  await card.getByText("Settled", { exact: true }).waitFor({ timeout: 20_000 });
  await run.getByText("The final pay run is approved: the exit is settled.").waitFor();

  // The frozen dues and their letter.
  await card.getByRole("tab", { name: "Dues" }).click();
  await card.getByText("Final dues, frozen at submission").waitFor();
  const letter = await download(hr, card.getByRole("button", { name: "Final dues letter PDF" }));
  assert.equal(letter.name, "final-dues-achieng-otieno-2026-06-30.pdf");
  assert.match(letter.text, /Employee: Achieng Otieno Last day: 30 Jun 2026/);
  assert.match(letter.text, /Service pay: KSh 10,000\.00/);

  // The certificate of service: its particulars, the PDF, and the day it was given.
  await card.getByRole("tab", { name: "Certificate" }).click();
  const certificate = card.locator("[data-slot=certificate]");
  await certificate.getByText("Achieng Otieno").waitFor();
  const printed = await download(hr, card.getByRole("button", { name: "Certificate PDF" }));
  assert.match(printed.text, /Employee: Achieng Otieno Continuous employment began: 2026-01-05 Employment ended: 2026-06-30/);
  assert.match(printed.text, /Issued under section 51 of the Employment Act\./);
  await card.getByRole("button", { name: "Mark as issued" }).click();
  const issuing = hr.getByRole("alertdialog").or(dialog(hr, "Mark the certificate as issued?")).last();
  await issuing.getByRole("button", { name: "Mark as issued" }).click();
  await card.getByText("Issued 25 Jun 2026").first().waitFor();
  assert.equal(await card.getByRole("button", { name: "Mark as issued" }).count(), 0);
  await dismissToasts(hr);
  await both(hr, "certificate");

  // The list tells the settled exit by its standing.
  await hr.getByRole("link", { name: "All exits" }).click();
  const list = hr.getByRole("list", { name: "Exits" });
  await list.getByRole("listitem", { name: "Achieng Otieno" }).getByText("Settled").waitFor();
  await both(hr, "list");
});

test("HR without pay rights records a death with the estate's papers, reads an exit without its dues and cancels it with a reason", async () => {
  const HR = "otieno@example.com";
  const name = "Duka la Watu";
  fake.addUser({ email: HR, name: "Otieno Ouma" });
  const book = fake.addBook({ owner: OWNER, name, members: [{ email: HR, role: "custom", perms: ["hr.view", "hr.edit", "hr.sensitive", "people.view"] }] });
  await setUpCloudBook(fake, book, { owner: OWNER, name });
  for (const module of ["hr", "payroll", "final_dues"]) await ok(book, OWNER, "setModuleEnabled", [module, true]);
  const hireHere = hirer(ok, book, OWNER, name);
  const kamau = await hireHere("Kamau Njoroge");
  await hireHere("Amina Hassan");
  const procedure = {
    reasonGiven: false, language: null, hearingOn: null, representativeAllowed: false, unionNotifiedOn: null, labourOfficerNotifiedOn: null, employeeNotifiedOn: null,
    selectionBasis: null, contactAttempts: [], showCauseOn: null, performanceWarningOn: null, improvementPeriod: null, medicalReportOnFile: false,
    alternativesConsidered: null, recoveryContractClause: null, writtenConsentAttachmentId: null, overrides: [],
  };
  const exit = await ok(book, OWNER, "startExit", [{ employeeId: kamau, reason: "resignation", noticeGivenOn: "2026-06-01", lastDay: "2026-06-30", noticeMode: "worked", procedure, payee: null, overrides: [] }]);

  const hr = await opener(harness, fake, book, name)(HR, "/people/exits", "Exits", DESKTOP);
  const card = hr.locator("[data-slot=exit]");

  // A death: the final pay goes to the estate, whose papers are filed with the exit.
  await hr.getByRole("button", { name: "Start an exit" }).click();
  const starting = dialog(hr, "Procedure evidence");
  await choose(hr, starting, "Person", "Amina Hassan");
  await choose(hr, starting, "Reason", "Death");
  await pickDate(hr, starting, "Last day", "2026-06-18");
  await choose(hr, starting, "Notice", "No notice");
  await starting.getByText("This reason needs no hearing or notices.").waitFor();
  await starting.getByLabel("Legal representative of the estate").fill("Hassan Ali");
  const chooser = hr.waitForEvent("filechooser");
  await starting.getByRole("button", { name: "Add a succession document" }).click();
  await (await chooser).setFiles({ name: "grant-of-letters.pdf", mimeType: "application/pdf", buffer: Buffer.from("%PDF-1.4\n%%EOF\n") });
  await starting.getByText("1 succession document").waitFor();
  await starting.getByRole("button", { name: "Start an exit" }).click();
  await card.getByText("Death", { exact: true }).first().waitFor({ timeout: 20_000 });
  await card.getByText("Final pay to the estate, represented by Hassan Ali").waitFor();
  await card.getByText("1 succession document").waitFor();
  await dismissToasts(hr);
  // The draft is changed in the same form; the filed document stays with it.
  await card.getByRole("button", { name: "Edit the exit" }).click();
  const editing = dialog(hr, "Edit the exit");
  await editing.getByLabel("Legal representative of the estate").fill("Hassan Ali Omar");
  await editing.getByRole("button", { name: "Save" }).click();
  await card.getByText("Final pay to the estate, represented by Hassan Ali Omar").waitFor();
  await card.getByText("1 succession document").waitFor();
  await card.getByRole("tab", { name: "Clearance" }).click();
  await card.getByRole("listitem", { name: "Confirm the estate representative and succession documents" }).waitFor();
  await dismissToasts(hr);
  await both(hr, "death");

  // Kamau's resignation, read without pay.
  await hr.goto(`/people/exits?exit=${exit.id}`);
  await card.getByText("Resignation", { exact: true }).first().waitFor({ timeout: 20_000 });
  const tabs = card.getByRole("tablist", { name: "Exit" }).getByRole("tab");
  assert.deepEqual(await tabs.allTextContents(), ["Terms", "Clearance", "Certificate"]);
  await card.getByRole("tab", { name: "Certificate" }).click();
  await card.locator("[data-slot=certificate]").getByText("Kamau Njoroge").waitFor();
  assert.equal(await card.getByRole("switch", { name: "Include the wages at exit" }).count(), 0);
  await card.getByText("The certificate can be marked as issued once the exit is submitted.").waitFor();

  await card.getByRole("button", { name: "Cancel the exit" }).click();
  const cancelling = hr.getByRole("dialog").filter({ hasText: "Cancel this exit?" });
  await cancelling.getByRole("button", { name: "Cancel the exit" }).click();
  await cancelling.getByText("Add a reason for cancelling the exit").waitFor();
  await cancelling.getByLabel("Reason for cancelling").fill("He withdrew his resignation.");
  await cancelling.getByRole("button", { name: "Cancel the exit" }).click();
  await card.getByText("Cancelled", { exact: true }).waitFor();
  assert.equal(await card.getByRole("button", { name: "Submit for approval" }).count(), 0);
  await dismissToasts(hr);
  await both(hr, "cancelled-no-pay");
});
