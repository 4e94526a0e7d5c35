// Recruitment in Chromium through the real engine, on Kenyan cloud books: HR writes an
// opening for two shop attendants and sends it for approval (no policy, so it opens at
// once), adds three candidates, shortlists one and rejects another with a reason; attaches
// Achieng's CV, scores her interview (which moves her to interview, with the average
// shown), writes her offer, marks it sent, reads the offer letter, records her acceptance
// and hires her, landing on the new employee. The opening keeps one place; a second hire
// fills it, and the rejected candidate's details are deleted while the opening still counts
// him. A second opening is written and closed with a note. The retention setting refuses 40 months and keeps 12. Someone in HR without
// the right to see pay reads the same opening and offer with no pay in them and cannot
// write an offer, and records the candidate's refusal, which rejects him. Pages at 1360 and 390 px; screenshots go to
// build/web-screenshots/people-recruitment-*.png.
import assert from "node:assert/strict";
import { test } from "node:test";
import { harnessForFile, screenshots, setUpCloudBook } from "./helpers.mjs";
import { atBothWidths, cloudCaller, DESKTOP, downloadedPdf, opener } from "./people-seeds.mjs";
import { dismissToasts } from "./sales-helpers.mjs";

const OWNER = "wanjiku@example.com";
const MUTHONI = "muthoni@example.com";
const BOOK = "Duka la Ajira";
const shot = screenshots("people-recruitment");
const harness = await harnessForFile({ webService: true, clock: "2026-05-20T07:00:00Z" });
const fake = harness.webService;
const ok = cloudCaller(fake);
const both = atBothWidths(shot);
const dialog = (page, name) => page.getByRole("dialog").filter({ hasText: name });

test("an opening for two from approval to its first hire, the second filling it", async () => {
  fake.addUser({ email: OWNER, twoFactor: true });
  const book = fake.addBook({ owner: OWNER, name: BOOK });
  await setUpCloudBook(fake, book, { owner: OWNER, name: BOOK });
  for (const module of ["hr", "recruitment"]) await ok(book, OWNER, "setModuleEnabled", [module, true]);

  // The opening, written and sent for approval; with no policy it opens at once.
  const hr = await (opener(harness, fake, book, BOOK))(OWNER, "/people", "People", DESKTOP);
  await hr.getByRole("link", { name: "Recruitment" }).click();
  await hr.getByRole("heading", { level: 1, name: "Recruitment" }).waitFor();
  await hr.getByText("No job openings yet").waitFor({ timeout: 20_000 });
  await hr.getByRole("button", { name: "New opening" }).click();
  const write = dialog(hr, "New opening");
  await write.getByLabel("Job title").fill("Shop attendant");
  await write.getByLabel("What the job involves").fill("Serving customers and keeping the shelves stocked.");
  await write.getByLabel("Places to fill").fill("2");
  await write.getByLabel("Monthly pay budget for each place").fill("30000");
  await write.getByRole("button", { name: "Save" }).click();
  const opening = hr.getByRole("region", { name: "Shop attendant" });
  await opening.getByText("Draft", { exact: true }).waitFor();
  await opening.getByText("Permanent · 0 of 2 hired · KSh 30,000 a month for each place").waitFor();
  assert.equal(await opening.getByRole("button", { name: "Add candidate" }).count(), 0);
  await opening.getByRole("button", { name: "Send for approval" }).click();
  await dialog(hr, "Send Shop attendant for approval?").getByRole("button", { name: "Send for approval" }).click();
  await opening.getByText("Open", { exact: true }).waitFor();
  await dismissToasts(hr);

  // Three people apply.
  for (const [name, email] of [["Achieng Otieno", "achieng@example.com"], ["Kamau Njoroge", "kamau@example.com"], ["Otieno Barasa", ""]]) {
    await opening.getByRole("button", { name: "Add candidate" }).click();
    const add = dialog(hr, "Add candidate");
    await add.getByLabel("Name").fill(name);
    if (email) await add.getByLabel("Email").fill(email);
    await add.getByLabel("Heard of the opening through").fill("Shop window");
    await add.getByRole("button", { name: "Save" }).click();
    await add.waitFor({ state: "hidden" });
  }
  const board = hr.getByRole("region", { name: "Pipeline" });
  const column = (stage) => board.getByRole("region", { name: stage, exact: true });
  await column("Applied").getByRole("listitem").nth(2).waitFor();
  await dismissToasts(hr);

  // Kamau shortlisted; Otieno rejected, the reason asked first.
  await hr.getByRole("button", { name: "Move Kamau Njoroge" }).click();
  await hr.getByRole("menuitem", { name: "Shortlisted" }).click();
  await column("Shortlisted").getByRole("listitem", { name: "Kamau Njoroge" }).waitFor();
  await hr.getByRole("button", { name: "Move Otieno Barasa" }).click();
  await hr.getByRole("menuitem", { name: "Rejected" }).click();
  const reject = dialog(hr, "Reject Otieno Barasa?");
  await reject.getByText("kept for 6 months").waitFor();
  await reject.getByRole("button", { name: "Reject" }).click();
  await reject.getByText("Say why, for the record").waitFor();
  await reject.getByLabel("Why, for the record").fill("No retail experience");
  await reject.getByRole("button", { name: "Reject" }).click();
  await column("Rejected").getByRole("listitem", { name: "Otieno Barasa" }).waitFor();
  assert.equal(await column("Applied").locator("[data-slot=stage-count]").innerText(), "1");
  await dismissToasts(hr);
  await both(hr, "board");

  // Achieng: her CV, and an interview scored, which moves her on.
  await column("Applied").getByRole("button", { name: "Achieng Otieno", exact: true }).click();
  const details = hr.getByRole("region", { name: "Details" });
  await details.getByText("achieng@example.com").waitFor();
  const chooser = hr.waitForEvent("filechooser");
  await details.getByRole("button", { name: "Attach CV" }).click();
  await (await chooser).setFiles({ name: "achieng-cv.txt", mimeType: "text/plain", buffer: Buffer.from("Achieng Otieno\nTwo years at a supermarket till.\n") });
  await details.getByRole("button", { name: "Download achieng-cv.txt" }).waitFor();
  const downloading = hr.waitForEvent("download");
  await details.getByRole("button", { name: "Download achieng-cv.txt" }).click();
  assert.equal((await downloading).suggestedFilename(), "achieng-cv.txt");
  await dismissToasts(hr);

  const scorecards = hr.getByRole("region", { name: "Interview scorecards" });
  await scorecards.getByRole("button", { name: "Score interview" }).click();
  const score = dialog(hr, "Score interview");
  await score.getByLabel("Interviewer").fill("Wanjiku Kamau");
  for (const [criterion, value] of [["Skills for the job", "4"], ["Experience", "5"], ["Communication", "4"]]) {
    await score.getByRole("combobox", { name: `Score for ${criterion}` }).click();
    await hr.getByRole("option", { name: value, exact: true }).click();
  }
  await score.getByRole("combobox", { name: "Recommendation" }).click();
  await hr.getByRole("option", { name: "Yes", exact: true }).click();
  await both(hr, "scoring");
  await score.getByRole("button", { name: "Save" }).click();
  await scorecards.locator("[data-slot=candidate-average]").getByText("4.3").waitFor();
  await details.getByText("Interview", { exact: true }).waitFor();
  await dismissToasts(hr);
  await both(hr, "interview");

  // The offer: written, sent (she moves to offer), its letter read, and accepted.
  const offer = hr.getByRole("region", { name: "Offer" });
  await offer.getByRole("button", { name: "Write offer" }).click();
  const terms = dialog(hr, "Write offer");
  await terms.getByLabel("Monthly basic pay").fill("32000");
  await terms.getByLabel("Probation (months)").fill("3");
  await terms.getByLabel("Notice (days)").fill("30");
  await terms.getByRole("button", { name: "Save" }).click();
  await offer.getByText("Draft", { exact: true }).waitFor();
  await offer.getByText("KSh 32,000 a month").waitFor();
  await offer.getByRole("button", { name: "Mark offer sent" }).click();
  await dialog(hr, "Mark the offer to Achieng Otieno sent?").getByRole("button", { name: "Mark offer sent" }).click();
  await offer.getByText("Sent", { exact: true }).first().waitFor();
  await details.getByText("Offer", { exact: true }).waitFor();
  const letter = await downloadedPdf(hr, offer.getByRole("button", { name: "Offer letter for Achieng Otieno" }));
  assert.match(letter.text, /Offer of employment: Shop attendant/);
  assert.match(letter.text, /To: Achieng Otieno/);
  assert.match(letter.text, /Basic pay: .*32,000/);
  assert.match(letter.text, /Probation: 3 months/);
  await offer.getByRole("button", { name: "Record acceptance" }).click();
  await dialog(hr, "Record that Achieng Otieno accepted the offer?").getByRole("button", { name: "Record acceptance" }).click();
  await offer.getByText("Accepted", { exact: true }).waitFor();
  await dismissToasts(hr);
  await both(hr, "candidate");

  // Hired: she is an employee now, and the page leads to her record.
  await offer.getByRole("button", { name: "Hire" }).click();
  await dialog(hr, "Hire Achieng Otieno?").getByRole("button", { name: "Hire" }).click();
  await hr.waitForURL(/\/people\/(?!recruitment)[^/?]+$/);
  await hr.getByRole("heading", { level: 1, name: "Achieng Otieno", exact: true }).waitFor({ timeout: 20_000 });
  const employeeId = new URL(hr.url()).pathname.split("/").pop();
  await dismissToasts(hr);
  await both(hr, "hired");

  // The opening keeps its second place; Kamau's hire, through the engine, fills it.
  const [kamau] = await ok(book, OWNER, "candidates", [{ stage: "shortlisted" }]);
  await ok(book, OWNER, "saveJobOffer", [{ candidateId: kamau.id, startDate: "2026-06-01", contractKind: "permanent", salary: 3_000_000 }]);
  await ok(book, OWNER, "sendJobOffer", [kamau.id]);
  await ok(book, OWNER, "recordOfferResponse", [{ candidateId: kamau.id, accepted: true }]);
  await ok(book, OWNER, "hireCandidate", [{ candidateId: kamau.id }]);
  await hr.goto(`/people/recruitment?opening=${kamau.input.openingId}`);
  await opening.getByText("Filled", { exact: true }).waitFor({ timeout: 20_000 });
  await opening.getByText(/2 of 2 hired/).waitFor();
  assert.equal(await opening.getByRole("button", { name: "Close opening" }).count(), 0);
  await both(hr, "filled");
  // Otieno's details deleted now: the opening still counts him as rejected.
  await column("Rejected").getByRole("button", { name: "Otieno Barasa", exact: true }).click();
  await hr.getByRole("region", { name: "Details" }).getByRole("button", { name: "Delete personal details" }).click();
  await dialog(hr, "Delete Otieno Barasa's personal details now?").getByRole("button", { name: "Delete personal details" }).click();
  const erased = hr.getByRole("region", { name: "Details" });
  await erased.getByText("Deleted candidate", { exact: true }).waitFor();
  await erased.getByText("Personal details deleted on 20 May 2026").waitFor();
  assert.equal(await hr.getByRole("region", { name: "Offer" }).count(), 0);
  await dismissToasts(hr);
  await hr.getByRole("link", { name: "Back to Shop attendant" }).click();
  assert.equal(await column("Rejected").locator("[data-slot=stage-count]").innerText(), "1");
  await column("Rejected").getByRole("listitem", { name: "Deleted candidate" }).waitFor();

  await column("Hired").getByRole("listitem", { name: "Achieng Otieno" }).getByRole("button", { name: "Achieng Otieno", exact: true }).click();
  await hr.getByRole("region", { name: "Details" }).getByRole("link", { name: "Open their employee record" }).click();
  await hr.waitForURL(`**/people/${employeeId}`);

  // The openings list: this one filled, with everyone who applied still counted.
  await hr.goBack();
  await hr.getByRole("link", { name: "Back to Shop attendant" }).click();
  await hr.getByRole("link", { name: "All openings" }).click();
  const listed = hr.getByRole("region", { name: "Job openings" }).getByRole("listitem", { name: "Shop attendant" });
  await listed.getByText("Filled", { exact: true }).waitFor();
  await listed.getByText("3 candidates").waitFor();

  // A second opening, written and closed again with a note.
  await hr.getByRole("button", { name: "New opening" }).click();
  const driver = dialog(hr, "New opening");
  await driver.getByLabel("Job title").fill("Delivery driver");
  await driver.getByRole("button", { name: "Save" }).click();
  const drafted = hr.getByRole("region", { name: "Delivery driver" });
  await drafted.getByText("Draft", { exact: true }).waitFor();
  await drafted.getByRole("button", { name: "Close opening" }).click();
  const closing = dialog(hr, "Close Delivery driver?");
  await closing.getByLabel("Why it is closed").fill("The van is sold");
  await closing.getByRole("button", { name: "Close opening" }).click();
  await drafted.getByText("Closed: The van is sold").waitFor();
  await dismissToasts(hr);
  await hr.getByRole("link", { name: "All openings" }).click();
  await listed.waitFor();
  await hr.getByRole("listitem", { name: "Delivery driver" }).getByText("Closed", { exact: true }).waitFor();
  await both(hr, "openings");

  // The retention setting: 40 months is refused, 12 kept.
  await hr.getByRole("tab", { name: "Settings" }).click();
  const settings = hr.getByRole("region", { name: "Keeping candidates' details" });
  const months = settings.getByLabel("Months to keep a rejected candidate's details");
  await months.fill("40");
  await settings.getByRole("button", { name: "Save" }).click();
  await settings.getByText("Keep rejected candidates' details for 1 to 36 months").waitFor();
  await months.fill("12");
  await settings.getByRole("button", { name: "Save" }).click();
  await hr.getByText("Setting saved").waitFor();
  assert.deepEqual(await ok(book, OWNER, "recruitmentSettings"), { retentionMonths: 12 });
  await both(hr, "settings");
});

test("someone in HR without the right to see pay reads the opening and the offer without it, and records the refusal", async () => {
  fake.addUser({ email: MUTHONI, name: "Muthoni Wairimu" });
  const name = "Duka la Siri";
  const book = fake.addBook({ owner: OWNER, name, members: [{ email: MUTHONI, role: "staff", perms: ["hr.view", "hr.edit"] }] });
  await setUpCloudBook(fake, book, { owner: OWNER, name });
  for (const module of ["hr", "recruitment"]) await ok(book, OWNER, "setModuleEnabled", [module, true]);
  const opening = await ok(book, OWNER, "saveJobOpening", [{ title: "Cashier", headcount: 1, employmentType: "permanent", salaryBudget: 2_800_000 }]);
  await ok(book, OWNER, "submitJobOpening", [opening.id]);
  const candidate = await ok(book, OWNER, "saveCandidate", [{ openingId: opening.id, name: "Wekesa Mutua" }]);
  await ok(book, OWNER, "saveJobOffer", [{ candidateId: candidate.id, startDate: "2026-06-01", contractKind: "permanent", salary: 2_800_000 }]);
  await ok(book, OWNER, "sendJobOffer", [candidate.id]);

  const page = await (opener(harness, fake, book, name))(MUTHONI, `/people/recruitment?opening=${opening.id}`, "Recruitment", DESKTOP);
  const card = page.getByRole("region", { name: "Cashier" });
  await card.getByText("Permanent · 0 of 1 hired", { exact: true }).waitFor({ timeout: 20_000 });
  await page.getByRole("region", { name: "Pipeline" }).getByRole("button", { name: "Wekesa Mutua", exact: true }).click();
  const offer = page.getByRole("region", { name: "Offer" });
  await offer.getByText("Sent", { exact: true }).first().waitFor();
  await offer.getByRole("button", { name: "Record acceptance" }).waitFor();
  assert.equal(await offer.getByText("Basic pay").count(), 0);
  assert.equal(await offer.getByRole("button", { name: /Offer letter|Change offer/ }).count(), 0);
  await both(page, "no-pay");

  // He turns it down: the answer rejects him, with the reason it gives.
  await offer.getByRole("button", { name: "Record decline" }).click();
  const decline = dialog(page, "Record that Wekesa Mutua declined the offer?");
  await decline.getByLabel("Note").fill("  Took another job  ");
  await decline.getByRole("button", { name: "Record decline" }).click();
  await offer.getByText("Declined", { exact: true }).waitFor();
  const details = page.getByRole("region", { name: "Details" });
  await details.getByText("Rejected 20 May 2026: Declined the offer: Took another job").waitFor();
  await details.getByText("Personal details kept until 20 Nov 2026").waitFor();
});
