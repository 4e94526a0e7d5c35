// What the people roads on cloud books share: an engine call through the fake cloud as a
// member, a hire with its contract, a page signed in as a member at a screen, a choice in
// a select, a downloaded PDF's text and an exit settled from its card through its final pay.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { openCloudRecord, pageBeforeTheInterface } from "./helpers.mjs";
import { dismissToasts, pdfText } from "./sales-helpers.mjs";

export const PHONE = { width: 390, height: 844 };
export const DESKTOP = { width: 1360, height: 900 };

/** Screenshots of the page from its top at desktop width and at a phone's, back at desktop after. */
export function atBothWidths(shot) {
  return async (page, name) => {
    await page.evaluate(() => globalThis.scrollTo(0, 0));
    await shot(page, name);
    await page.setViewportSize(PHONE);
    await shot(page, `${name}-390`);
    await page.setViewportSize(DESKTOP);
  };
}

/** An engine call on the cloud books `book` as `email` that has to succeed; answers its result. */
export function cloudCaller(fake) {
  return async (book, email, method, args = []) => {
    const reply = await fake.request("POST", `/v1/books/${book.bookId}/rpc`, {
      headers: { authorization: `Bearer ${fake.ticket(book.bookId, email)}` },
      body: { method, args },
    });
    const body = JSON.parse(reply.body.toString() || "null");
    assert.equal(reply.status, 200, `${method}: ${JSON.stringify(body)}`);
    return body?.result ?? body;
  };
}

const particulars = (employer, name, startDate) => ({
  employerName: employer, employerPostalAddress: "P.O. Box 1, Nairobi", employeeName: name, age: null, permanentAddress: "Nairobi", sex: null,
  jobDescription: "Shop attendant", startDate, continuousServiceFrom: startDate, duration: "Permanent", placeOfWork: "Nairobi", hoursOfWork: "45 hours a week",
  remuneration: 3_000_000, paymentInterval: "Monthly", leaveTerms: "21 days a year", sicknessTerms: "As the Act provides", pensionTerms: "NSSF", noticeTerms: "One month",
  collectiveAgreements: [], overseasTerms: null, writtenProbationClause: null,
});

const employee = (name, startDate, kind, overtimeEligible, managerId, frequency, basicPay) => ({
  ...(managerId ? { managerId } : {}),
  dims: {}, id: null, name, surname: null, otherNames: null, kraPin: null, identityNumber: null, nssfNumber: null, shaNumber: null, phone: null, email: null,
  paymentMethod: { kind: "cash" }, employmentType: kind, frequency, startDate, endDate: null, jobTitle: "Shop attendant", resident: true,
  disabilityExemption: false, disabilityExpiry: null, basicPay, recurringItems: [], customFields: {}, active: true, overtimeEligible,
});

/** The procedure evidence of a resignation, which asks for no hearing or notices. */
export const RESIGNATION_PROCEDURE = {
  reasonGiven: true, language: null, hearingOn: null, representativeAllowed: false, unionNotifiedOn: null, labourOfficerNotifiedOn: null, employeeNotifiedOn: null,
  selectionBasis: null, contactAttempts: [], showCauseOn: null, performanceWarningOn: null, improvementPeriod: null, medicalReportOnFile: false,
  alternativesConsidered: null, recoveryContractClause: null, writtenConsentAttachmentId: null, overrides: [],
};

/** Hires `name` on the books as `owner` from 5 January 2026 (reporting to `managerId` when given), paid 30,000.00 a month in cash unless told otherwise (`record` sets other members of the record); answers the employee id. */
export function hirer(call, book, owner, employer) {
  return async (name, { kind = "permanent", overtimeEligible = false, startDate = "2026-01-05", managerId = null, frequency = "monthly", basicPay = 3_000_000, record = {} } = {}) => {
    const contract = { kind, startDate, particulars: particulars(employer, name, startDate) };
    const hired = await call(book, owner, "hireEmployee", [{ employee: { ...employee(name, startDate, kind, overtimeEligible, managerId, frequency, basicPay), ...record }, contract }]);
    return hired.directory.id;
  };
}

/** What a pay run's line pays as the named item (a deduction counting against it), in cents. */
export function itemOf(line, name) {
  let total = 0;
  line.input.items.forEach((item, i) => {
    if (item.definition.name === name) total += item.definition.kind === "deduction" ? -line.itemAmounts[i] : line.itemAmounts[i];
  });
  return total;
}

/** A page on the cloud books signed in as `email`, at `path` with its heading shown. */
export function opener(harness, fake, book, name) {
  return async (email, path, heading, viewport) => {
    harness.host.auth.token = fake.signIn(email).token;
    const page = await pageBeforeTheInterface(harness);
    if (viewport) await page.setViewportSize(viewport);
    await openCloudRecord(page, { id: book.bookId, bookId: book.bookId, serverUrl: fake.origin, name });
    await page.goto(path);
    await page.getByRole("heading", { level: 1, name: heading }).waitFor({ timeout: 30_000 });
    return page;
  };
}

/** Picks `option` in the kit's select labelled `label` inside `scope`. */
export async function choose(page, scope, label, option) {
  await scope.getByRole("combobox", { name: label }).click();
  await page.getByRole("option", { name: option, exact: true }).click();
}

/** Clicks `button` and answers the name and bytes of the file the page downloads. */
export async function downloaded(page, button) {
  const downloading = page.waitForEvent("download");
  await button.click();
  const file = await downloading;
  return { name: file.suggestedFilename(), bytes: readFileSync(await file.path()) };
}

/** Clicks `button` and answers the name of the PDF the page downloads and its text, white space folded. */
export async function downloadedPdf(page, button) {
  const { name, bytes } = await downloaded(page, button);
  return { name, text: pdfText(bytes).replace(/\s+/g, " ") };
}

/** Approves the exit waiting in the approvals inbox with `note`, once its row shows `amount` when one is given. */
export async function approveExitInInbox(page, note, amount) {
  await page.goto("/approvals");
  const waiting = page.getByRole("list", { name: "Waiting for you" }).getByRole("listitem", { name: "Exit" });
  if (amount) await waiting.getByText(amount).waitFor({ timeout: 20_000 });
  await waiting.getByRole("button", { name: "Approve" }).click({ timeout: 20_000 });
  // The item names the leaver: "Approve Exit: <name>, last day …?".
  const approving = page.getByRole("dialog").filter({ hasText: /Approve Exit: .+\?/ });
  // Whether the note is needed depends on who submitted the exit: the field says which.
  await approving.getByLabel(/^Note \((optional|needed)\)$/).fill(note);
  await approving.getByRole("button", { name: "Approve" }).click();
  await waiting.waitFor({ state: "detached" });
}

/** Opens the final pay run from the exit's pay run panel, approves and records it as `approver`, and comes back to the exit. */
export async function approveExitPayRun(page, panel, leaver, approver, { shot } = {}) {
  await panel.getByRole("link", { name: "Open the pay run" }).click();
  await page.getByText(leaver).first().waitFor({ timeout: 20_000 });
  if (shot) await shot();
  const approving = page.getByRole("dialog").filter({ hasText: "Approved by" });
  await page.getByRole("button", { name: "Approve and record" }).click();
  await approving.getByLabel("Approved by").fill(approver);
  await approving.getByRole("button", { name: "Approve and record" }).click();
  await approving.waitFor({ state: "hidden" });
  await page.goBack();
}

/**
 * Settles `leaver`'s exit from its card on the exits screen, with `note` where its warnings
 * ask one, and records the final pay from the pay run screen as `approver` (`shot` taken
 * there); answers the card, once it says Settled.
 */
export async function settleExitFromCard(page, leaver, approver, { note = "Final pay as agreed", shot } = {}) {
  await page.goto("/people/exits");
  await page.getByRole("heading", { level: 1, name: "Exits" }).waitFor({ timeout: 20_000 });
  await page.getByText(leaver).first().click();
  const card = page.locator("[data-slot=exit]");
  await card.getByRole("button", { name: "Settle through payroll" }).click();
  const settling = page.getByRole("dialog").filter({ hasText: "Settle through payroll?" });
  await settling.getByRole("button", { name: "Settle through payroll" }).click();
  const noteAsked = settling.getByText("Review the warnings and add a note to continue.");
  const run = card.locator("[data-slot=exit-pay-run]");
  await Promise.race([noteAsked.waitFor({ timeout: 20_000 }), run.waitFor({ timeout: 20_000 })]);
  if (await noteAsked.isVisible()) {
    await settling.getByLabel("Note").fill(note);
    await settling.getByRole("button", { name: "Settle through payroll" }).click();
  }
  await run.getByText("Approving this pay run in Payroll settles the exit.").waitFor({ timeout: 20_000 });
  await dismissToasts(page);
  await approveExitPayRun(page, run, leaver, approver, { shot });
  await card.getByText("Settled", { exact: true }).waitFor({ timeout: 20_000 });
  return card;
}
