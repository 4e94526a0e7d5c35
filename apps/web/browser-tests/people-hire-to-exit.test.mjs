// From an opening to a hire and, months later, to the exit settled in payroll, in
// Chromium through the real engine on Kenyan cloud books: in January an opening for a
// cashier takes Achieng, whose offer she accepts; HR hires her from the recruitment
// screen and lands on her record. She is paid in February's pay run like anyone else.
// In May she resigns: HR starts her exit from her page, sends it for approval (her page then
// leads to that exit instead of offering another), the owner approves it
// in the inbox, and settling puts her final pay into a pay run that approving in Payroll
// posts, which settles the exit; her final payslip is the one payroll printed.
// Screenshots go to build/web-screenshots/people-hire-to-exit-*.png.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { writeFileSync } from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { harnessForFile, screenshots, setUpCloudBook, SHOTS, waitUntil } from "./helpers.mjs";
import { approveExitInInbox, approveExitPayRun, atBothWidths, choose, cloudCaller, DESKTOP, downloadedPdf, opener } from "./people-seeds.mjs";
import { dismissToasts, pdfText, pickDate } from "./sales-helpers.mjs";

const OWNER = "wanjiku@example.com";
const BOOK = "Duka la Kazi";
const shot = screenshots("people-hire-to-exit");
const both = atBothWidths(shot);
const harness = await harnessForFile({ webService: true, clock: "2026-01-12T07:00:00Z" });
const fake = harness.webService;
const ok = cloudCaller(fake);
const dialog = (page, name) => page.getByRole("dialog").filter({ hasText: name });

test("a cashier hired from an opening in January leaves in May and is settled through payroll", async () => {
  fake.addUser({ email: OWNER, twoFactor: true });
  const book = fake.addBook({ owner: OWNER, name: BOOK });
  await setUpCloudBook(fake, book, { owner: OWNER, name: BOOK });
  for (const module of ["hr", "recruitment", "payroll", "final_dues", "approvals"]) await ok(book, OWNER, "setModuleEnabled", [module, true]);

  // January: the opening, her application and the offer she accepts.
  const opening = await ok(book, OWNER, "saveJobOpening", [{ title: "Cashier", headcount: 1, employmentType: "permanent", salaryBudget: 4_000_000 }]);
  await ok(book, OWNER, "submitJobOpening", [opening.id]);
  const candidate = await ok(book, OWNER, "saveCandidate", [{ openingId: opening.id, name: "Achieng Otieno", email: "achieng@example.com" }]);
  await ok(book, OWNER, "saveJobOffer", [{ candidateId: candidate.id, startDate: "2026-02-01", contractKind: "permanent", salary: 4_000_000 }]);
  await ok(book, OWNER, "sendJobOffer", [candidate.id]);
  await ok(book, OWNER, "recordOfferResponse", [{ candidateId: candidate.id, accepted: true }]);

  // HR hires her from the recruitment screen and lands on her record.
  const open = opener(harness, fake, book, BOOK);
  const hr = await open(OWNER, `/people/recruitment?opening=${opening.id}`, "Recruitment", DESKTOP);
  await hr.getByRole("region", { name: "Pipeline" }).getByRole("button", { name: "Achieng Otieno", exact: true }).click();
  const offer = hr.getByRole("region", { name: "Offer" });
  await offer.getByText("Accepted", { exact: true }).waitFor({ timeout: 20_000 });
  await offer.getByRole("button", { name: "Hire" }).click();
  await dialog(hr, "Hire Achieng Otieno?").getByRole("button", { name: "Hire" }).click();
  await hr.getByRole("heading", { level: 1, name: "Achieng Otieno", exact: true }).waitFor({ timeout: 20_000 });
  const employeeId = new URL(hr.url()).pathname.split("/").pop();
  // Her offer letter is filed with her documents under pay, which pay rights open.
  const letter = hr.locator("li", { hasText: "Offer of employment: Cashier" });
  await letter.getByText("Pay", { exact: true }).waitFor({ timeout: 20_000 });
  await dismissToasts(hr);
  await shot(hr, "hired");

  // February's pay run pays her the offer's salary.
  const february = await ok(book, OWNER, "createPayrollRun", [{ period: "2026-02", frequency: "monthly", payDate: "2026-02-27", kind: "regular" }]);
  const line = february.lines.find((row) => row.employee.id === employeeId);
  assert.ok(line, "the hired cashier is in February's pay run");
  assert.equal(line.result.gross, 4_000_000);
  await ok(book, OWNER, "approvePayrollRun", [february.id, null]);

  // May: she resigns, leaving at the end of the month.
  await harness.setClock("2026-05-20T07:00:00Z");
  // HR starts it from her page, which names her in the form.
  await hr.goto(`/people/${employeeId}`);
  await hr.getByRole("link", { name: "Start an exit" }).waitFor({ timeout: 20_000 });
  await both(hr, "profile");
  await hr.getByRole("link", { name: "Start an exit" }).click();
  await hr.getByRole("heading", { level: 1, name: "Exits" }).waitFor();
  const starting = dialog(hr, "Procedure evidence");
  await starting.getByRole("combobox", { name: "Person" }).getByText("Achieng Otieno").waitFor();
  await choose(hr, starting, "Reason", "Resignation");
  await pickDate(hr, starting, "Last day", "2026-05-31");
  await pickDate(hr, starting, "Notice given on", "2026-05-01");
  await choose(hr, starting, "Notice", "Worked");
  await starting.getByRole("button", { name: "Start an exit" }).click();
  const card = hr.locator("[data-slot=exit]");
  await card.getByText("Draft", { exact: true }).waitFor({ timeout: 20_000 });
  await dismissToasts(hr);

  // A resignation asks for no hearing, but her final dues carry the checks a note
  // answers; they are the ones shown before submitting.
  const review = card.locator("[data-slot=exit-warnings]");
  await review.getByText("Check NSSF, pension, CBA gratuity or a better scheme. Enter service pay with a note if it is due.").waitFor({ timeout: 20_000 });
  await shot(hr, "draft");
  await card.getByRole("button", { name: "Submit for approval" }).click();
  const submitting = hr.getByRole("alertdialog").or(dialog(hr, "Submit this exit?")).last();
  await submitting.getByLabel("Note").fill("Her NSSF covers service pay; flags checked with the accountant.");
  await submitting.getByRole("button", { name: "Submit for approval" }).click();
  await card.getByText("Waiting for approval", { exact: true }).waitFor();
  await dismissToasts(hr);

  // Her page no longer offers a second exit: it leads to the one under way.
  await hr.goto(`/people/${employeeId}`);
  const header = hr.locator("[data-slot=page-header]");
  await header.getByRole("link", { name: "Open the exit" }).waitFor({ timeout: 20_000 });
  assert.equal(await header.getByRole("link", { name: "Start an exit" }).count(), 0);
  await shot(hr, "profile-leaving");
  await header.getByRole("link", { name: "Open the exit" }).click();
  await card.getByText("Waiting for approval", { exact: true }).waitFor({ timeout: 20_000 });

  // The owner approves it in the inbox; it is her own request, so she says why.
  await approveExitInInbox(hr, "Resignation letter on file");

  // Settling puts her final pay into a pay run; approving it in Payroll settles the exit.
  await hr.goto("/people/exits");
  await hr.getByRole("list", { name: "Exits" }).getByRole("listitem", { name: "Achieng Otieno" }).click();
  await card.getByText("Approved", { exact: true }).waitFor();
  await card.getByRole("button", { name: "Settle through payroll" }).click();
  const settling = hr.getByRole("dialog").filter({ hasText: "Settle through payroll?" });
  await settling.getByLabel("Note").fill("As submitted.");
  await settling.getByRole("button", { name: "Settle through payroll" }).click();
  const run = card.locator("[data-slot=exit-pay-run]");
  await run.getByText("Approving this pay run in Payroll settles the exit.").waitFor({ timeout: 20_000 });
  await dismissToasts(hr);
  await approveExitPayRun(hr, run, "Achieng Otieno", "Wanjiku Mwangi", { shot: () => shot(hr, "final-pay-run") });
  await card.getByText("Settled", { exact: true }).waitFor({ timeout: 20_000 });
  await shot(hr, "settled");

  // Her final payslip is payroll's, of the run that settled her, at May's pay.
  const exits = await ok(book, OWNER, "exits", [{ employeeId }]);
  assert.equal(exits.length, 1);
  assert.equal(exits[0].status, "settled");
  const settledRun = await ok(book, OWNER, "payrollRun", [exits[0].payrollRunId]);
  assert.equal(settledRun.status, "approved");
  const slip = await downloadedPdf(hr, card.getByRole("button", { name: "Final payslip" }));
  assert.match(slip.text, /Achieng Otieno/);
  assert.match(slip.text, /May 2026/);
  // Its money reads as the dues letter's and the employee's own payslip's: grouped.
  assert.match(slip.text, /Gross pay: KSh \d{1,3}(,\d{3})+\.\d\d/);
  assert.doesNotMatch(slip.text, /: KSh 0\.00/, "no payslip line of nothing");

  // The pay run's "All payslips (PDF)" prints her final pay in the very lines of the final
  // payslip, with no basic pay of nothing, and February's run her ordinary payslip.
  const allPayslips = async (runId, name) => {
    await hr.goto(`/payroll/${runId}`);
    await hr.getByRole("button", { name: "Files" }).click({ timeout: 20_000 });
    harness.host.files.nextChoice = { name };
    await hr.getByRole("menuitem", { name: "All payslips (PDF)" }).click();
    await waitUntil(() => harness.host.files.written.has(name), 20_000);
    const bytes = Buffer.from(harness.host.files.written.get(name));
    writeFileSync(path.join(SHOTS, `people-hire-to-exit-${name}`), bytes);
    return pdfText(bytes).replace(/\s+/g, " ");
  };
  const figures = (text) => text.match(/(?:Basic pay|Final pay: [a-z ]+|Gross pay|PAYE|NSSF|SHIF|Housing levy|Recovery: [A-Za-z ]+|Total deductions|Net pay): KSh [\d,]+\.\d\d/g) ?? [];
  const printed = await allPayslips(settledRun.id, "final-run-payslips.pdf");
  assert.match(printed, /Employee: Achieng Otieno/);
  assert.match(printed, /Final pay: salary: KSh \d{1,3}(,\d{3})+\.\d\d/);
  assert.doesNotMatch(printed, /Basic pay/);
  assert.deepEqual(figures(printed), figures(slip.text), "the run prints the final payslip's own lines");
  // A page of it as printed, to look at.
  execFileSync("pdftoppm", ["-r", "60", "-png", "-f", "1", "-l", "1", "-singlefile", path.join(SHOTS, "people-hire-to-exit-final-run-payslips.pdf"), path.join(SHOTS, "people-hire-to-exit-final-run-payslips")]);
  const ordinary = await allPayslips(february.id, "february-payslips.pdf");
  assert.deepEqual(figures(ordinary).slice(0, 2), ["Basic pay: KSh 40,000.00", "Gross pay: KSh 40,000.00"]);
});
