// Employment letters in Chromium through the real engine, on Kenyan cloud books: Achieng
// and Kamau, whose logins are linked to their records, ask for letters (hers to her bank,
// his to whom it may concern); HR finds both waiting on the requests page, issues
// Achieng's with a note and opens its PDF, worded from her record; is stopped declining
// Kamau's without a reason and declines it with one; under All both show as decided, by
// whom. Pages at 1360 and 390 px; screenshots go to build/web-screenshots/people-letters-*.png.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { test } from "node:test";
import { harnessForFile, screenshots, setUpCloudBook } from "./helpers.mjs";
import { cloudCaller, hirer, opener, PHONE } from "./people-seeds.mjs";
import { dismissToasts, pdfText } from "./sales-helpers.mjs";

const OWNER = "wanjiku@example.com";
const ACHIENG = "achieng@example.com";
const KAMAU = "kamau@example.com";
const BOOK = "Duka la Barua";
const shot = screenshots("people-letters");
const harness = await harnessForFile({ webService: true, clock: "2026-05-20T07:00:00Z" });
const fake = harness.webService;
const dialog = (page, name) => page.getByRole("dialog").filter({ hasText: name });
const ok = cloudCaller(fake);

test("letters asked for by two people, one issued and opened as a PDF, one declined with a reason", async () => {
  fake.addUser({ email: OWNER, twoFactor: true });
  const achiengUser = fake.addUser({ email: ACHIENG, name: "Achieng Otieno" });
  const kamauUser = fake.addUser({ email: KAMAU, name: "Kamau Njoroge" });
  const book = fake.addBook({ owner: OWNER, name: BOOK, members: [{ email: ACHIENG, role: "staff" }, { email: KAMAU, role: "staff" }] });
  await setUpCloudBook(fake, book, { owner: OWNER, name: BOOK });
  for (const module of ["hr", "self_service"]) await ok(book, OWNER, "setModuleEnabled", [module, true]);
  const hire = hirer(ok, book, OWNER, BOOK);
  const achieng = await hire("Achieng Otieno");
  const kamau = await hire("Kamau Njoroge");
  await ok(book, OWNER, "linkEmployeeUser", [{ employeeId: achieng, userId: achiengUser.id, note: "Her own login" }]);
  await ok(book, OWNER, "linkEmployeeUser", [{ employeeId: kamau, userId: kamauUser.id, note: "His own login" }]);
  const asked = await ok(book, ACHIENG, "requestEmploymentLetter", [{ addressee: " The Manager, Equity Bank ", purpose: "A car loan." }]);
  await ok(book, KAMAU, "requestEmploymentLetter", [{ addressee: "", purpose: "Renting a flat" }]);

  // HR: both requests wait on the requests page, beside the change requests.
  const hr = await (opener(harness, fake, book, BOOK))(OWNER, "/people/requests", "Change requests");
  const letters = hr.getByRole("region", { name: "Letter requests" });
  const row = (name) => letters.locator("[data-slot=letter-request]").filter({ hasText: name });
  await row("Kamau Njoroge").getByText("To whom it may concern").waitFor({ timeout: 20_000 });
  await row("Achieng Otieno").getByText("To: The Manager, Equity Bank").waitFor();
  await shot(hr, "waiting");

  // Achieng's letter issued with a note: it leaves the waiting list.
  await row("Achieng Otieno").getByRole("button", { name: "Issue" }).click();
  const issue = dialog(hr, "Issue Achieng Otieno's letter?");
  await issue.getByLabel("Note for them (optional)").fill("Collect the stamped copy from the office");
  await shot(hr, "issue");
  await issue.getByRole("button", { name: "Issue" }).click();
  await hr.getByText("Achieng Otieno's letter issued").waitFor();
  await row("Achieng Otieno").waitFor({ state: "detached" });
  await dismissToasts(hr);

  // Kamau's declined, once a reason is given.
  await row("Kamau Njoroge").getByRole("button", { name: "Decline" }).click();
  const decline = dialog(hr, "Decline Kamau Njoroge's letter request?");
  await decline.getByRole("button", { name: "Decline" }).click();
  await decline.getByText("Add a reason for declining this request").waitFor();
  await decline.getByLabel("Reason").fill("Bring your ID copy first");
  await decline.getByRole("button", { name: "Decline" }).click();
  await letters.getByText("No letter requests waiting").waitFor();
  await dismissToasts(hr);

  // Under All both stand decided, by the owner's name, and the issued one opens as a PDF.
  await hr.getByRole("radio", { name: "All" }).click();
  const [mine] = await ok(book, ACHIENG, "myEmploymentLetters");
  assert.deepEqual([mine.id, mine.status, mine.issuedOn, mine.note], [asked.id, "issued", "2026-05-20", "Collect the stamped copy from the office"]);
  assert.ok(mine.decidedBy, "the reply names who issued it");
  await row("Achieng Otieno").getByText(`Issued 20 May 2026 by ${mine.decidedBy}`).waitFor();
  await row("Kamau Njoroge").getByText("“Bring your ID copy first”").waitFor();
  await shot(hr, "decided");
  const downloading = hr.waitForEvent("download");
  await row("Achieng Otieno").getByRole("button", { name: "Open PDF, Achieng Otieno" }).click();
  const pdf = await downloading;
  assert.equal(pdf.suggestedFilename(), `employment-letter-${asked.id}.pdf`);
  const text = pdfText(readFileSync(await pdf.path())).replace(/\s+/g, " ");
  assert.match(text, /Confirmation of employment/);
  assert.match(text, /To: The Manager, Equity Bank/);
  assert.match(text, /This confirms that Achieng Otieno has been employed by Duka la Barua since 2026-01-05 and works as Shop attendant\./);
  assert.match(text, /This letter was requested for: A car loan\./);
  assert.equal(await row("Kamau Njoroge").getByRole("button", { name: /Open PDF/ }).count(), 0);
  await hr.setViewportSize(PHONE);
  await shot(hr, "decided-390");
});
