// Disciplinary cases in Chromium through the real engine, on Kenyan cloud books: HR opens
// a lateness case about Achieng, whose login is linked to her record, and builds its
// trail: the allegation and the hearing shown to her, a witness statement kept with HR;
// decides it (stopped first for want of reasons) as a written warning; records her appeal
// and varies it to a verbal warning; prints the letter and closes the case. A grievance
// of Kamau's stays open beside it under the status filter. Achieng finds the shared steps
// under My work, without the witness statement, and downloads the same letter. Pages at
// 1360 and 390 px; screenshots go to build/web-screenshots/people-discipline-*.png.
import assert from "node:assert/strict";
import { test } from "node:test";
import { harnessForFile, screenshots, setUpCloudBook } from "./helpers.mjs";
import { choose, cloudCaller, downloadedPdf as download, hirer, opener, PHONE } from "./people-seeds.mjs";
import { dismissToasts, pickDate } from "./sales-helpers.mjs";

const OWNER = "wanjiku@example.com";
const ACHIENG = "achieng@example.com";
const BOOK = "Duka la Nidhamu";
const shot = screenshots("people-discipline");
const harness = await harnessForFile({ webService: true, clock: "2026-05-20T07:00:00Z" });
const fake = harness.webService;
const ok = cloudCaller(fake);
const dialog = (page, name) => page.getByRole("dialog").filter({ hasText: name });

test("a case from its allegation through a varied appeal to closing, and the employee's letter", async () => {
  fake.addUser({ email: OWNER, twoFactor: true });
  const achiengUser = fake.addUser({ email: ACHIENG, name: "Achieng Otieno" });
  const book = fake.addBook({ owner: OWNER, name: BOOK, members: [{ email: ACHIENG, role: "staff" }] });
  await setUpCloudBook(fake, book, { owner: OWNER, name: BOOK });
  for (const module of ["hr", "self_service", "discipline"]) await ok(book, OWNER, "setModuleEnabled", [module, true]);
  const hire = hirer(ok, book, OWNER, BOOK);
  const achieng = await hire("Achieng Otieno");
  const kamau = await hire("Kamau Njoroge");
  await ok(book, OWNER, "linkEmployeeUser", [{ employeeId: achieng, userId: achiengUser.id, note: "Her own login" }]);
  await ok(book, OWNER, "openHrCase", [{ employeeId: kamau, kind: "grievance", category: "Pay", openedOn: "2026-05-18" }]);
  const open = opener(harness, fake, book, BOOK);

  // HR opens Achieng's case and lands on it.
  const hr = await open(OWNER, "/people/discipline", "Discipline and notes");
  await hr.getByRole("list", { name: "Cases" }).getByRole("listitem", { name: "Kamau Njoroge" }).waitFor({ timeout: 20_000 });
  await hr.getByRole("button", { name: "Open a case" }).click();
  const opening = dialog(hr, "Category");
  await choose(hr, opening, "Person", "Achieng Otieno");
  await opening.getByLabel("Category").fill(" Lateness ");
  await pickDate(hr, opening, "Opened on", "2026-05-11");
  await opening.getByRole("button", { name: "Open a case" }).click();
  const card = hr.locator("[data-slot=case]");
  await card.getByText("Lateness · Discipline").waitFor();
  await card.getByText("No steps yet. Add the allegation or the first note.").waitFor();
  await dismissToasts(hr);

  // The trail: what Achieng may see, and a witness statement that stays with HR.
  const addStep = async (kind, text, { visible = false, title = "", file = null } = {}) => {
    await card.getByRole("button", { name: "Add a step" }).click();
    const adding = dialog(hr, "What happened");
    await choose(hr, adding, "Step", kind);
    if (title) await adding.getByLabel("Heading").fill(title);
    await adding.getByLabel("What happened").fill(text);
    if (kind === "Witness statement") await adding.getByText("Notes and witness statements stay with HR: the employee never sees them.").waitFor();
    else if (visible) await adding.getByRole("switch", { name: "The employee may see this step" }).click();
    if (file) {
      const chooser = hr.waitForEvent("filechooser");
      await adding.getByRole("button", { name: "Attach a file" }).click();
      await (await chooser).setFiles(file);
      await adding.getByText(file.name).waitFor();
      await shot(hr, "step-with-file");
    }
    await adding.getByRole("button", { name: "Add a step" }).click();
    await card.getByText(text).waitFor();
    await dismissToasts(hr);
  };
  await addStep("Allegation", "Came in after nine on the 4th, 6th and 8th of May.", { visible: true, title: "Late on three days" });
  const signed = { name: "statement-signed.pdf", mimeType: "application/pdf", buffer: Buffer.from("%PDF-1.4 signed statement") };
  await addStep("Witness statement", "I saw her arrive at 9:40 on the 6th.", { file: signed });
  await addStep("Hearing", "Heard in the office; she gave the bus strike as the reason.", { visible: true });
  await card.getByText("Hearing", { exact: true }).first().waitFor();
  const steps = card.locator("[data-slot=case-step]");
  assert.deepEqual(await steps.locator("[data-slot=step-kind]").allTextContents(), ["Allegation", "Witness statement", "Hearing"]);
  await steps.filter({ hasText: "Witness statement" }).getByText("HR only").waitFor();
  await steps.filter({ hasText: "Witness statement" }).getByText("File attached").waitFor();
  const [lateness] = (await ok(book, OWNER, "hrCases", [{ employeeId: achieng }])).map((row) => row.id);
  const stored = (await ok(book, OWNER, "getHrCase", [lateness])).steps;
  assert.deepEqual(stored.map((step) => Boolean(step.attachmentId)), [false, true, false], "the signed statement is kept with its step alone");

  // The decision: refused without reasons, then a written warning with its expiry.
  await card.getByRole("button", { name: "Decide" }).click();
  const deciding = dialog(hr, "Record the decision");
  await choose(hr, deciding, "Outcome", "Written warning");
  await pickDate(hr, deciding, "Warning expires on", "2026-11-20");
  await deciding.getByRole("button", { name: "Decide" }).click();
  await deciding.getByText("Write down the reasons for the decision").waitFor();
  await deciding.getByLabel("Reasons").fill("Late three times in one week without telling anyone.");
  await shot(hr, "decide");
  await deciding.getByRole("button", { name: "Decide" }).click();
  await card.getByText("Warning expires 20 Nov 2026").waitFor();
  await dismissToasts(hr);

  // Her appeal, varied to a verbal warning.
  await addStep("Appeal", "The buses were on strike that week.", { visible: true });
  await card.getByRole("button", { name: "Decide the appeal" }).click();
  const appeal = dialog(hr, "Record the appeal decision");
  await choose(hr, appeal, "Result", "Varied: the decision is changed");
  await choose(hr, appeal, "New outcome", "Verbal warning");
  await pickDate(hr, appeal, "Warning expires on", "2026-08-20");
  await appeal.getByLabel("Reasons").fill("The strike was real; the warning is lowered.");
  await appeal.getByRole("button", { name: "Decide the appeal" }).click();
  await card.getByText("Warning expires 20 Aug 2026").waitFor();
  await card.getByText("Appeal allowed in part: the decision is changed").waitFor();
  assert.equal(await card.getByRole("button", { name: "Decide the appeal" }).count(), 0);
  await dismissToasts(hr);
  await shot(hr, "case");

  // The letter prints the shared steps only, with the warning's new expiry.
  const letter = await download(hr, card.getByRole("button", { name: "Letter PDF" }));
  assert.match(letter.name, /^case-.+\.pdf$/);
  assert.match(letter.text, /To: Achieng Otieno Matter: Lateness \(discipline\) Opened on 2026-05-11/);
  assert.match(letter.text, /Late on three days/);
  assert.match(letter.text, /Outcome: written warning/);
  assert.match(letter.text, /Appeal allowed in part: the decision is changed Outcome: verbal warning/);
  assert.match(letter.text, /This warning expires on 2026-08-20\./);
  assert.doesNotMatch(letter.text, /9:40/);

  // Closed: nothing more is added. The filter tells it from Kamau's open grievance.
  await card.getByRole("button", { name: "Close the case" }).click();
  const closing = dialog(hr, "Close this case?");
  await closing.getByLabel("Note (optional)").fill("Warning issued.");
  await closing.getByRole("button", { name: "Close the case" }).click();
  await card.getByText("Closed", { exact: true }).waitFor();
  assert.equal(await card.getByRole("button", { name: "Add a step" }).count(), 0);
  await dismissToasts(hr);
  await hr.getByRole("link", { name: "All cases" }).click();
  const list = hr.getByRole("list", { name: "Cases" });
  await list.getByRole("listitem", { name: "Achieng Otieno" }).waitFor();
  await hr.getByRole("radio", { name: "Open" }).click();
  await list.getByRole("listitem", { name: "Kamau Njoroge" }).waitFor();
  assert.equal(await list.getByRole("listitem", { name: "Achieng Otieno" }).count(), 0);
  await hr.getByRole("radio", { name: "Closed" }).click();
  await list.getByRole("listitem", { name: "Achieng Otieno" }).waitFor();
  assert.equal(await list.getByRole("listitem", { name: "Kamau Njoroge" }).count(), 0);
  await shot(hr, "closed-list");
  await hr.setViewportSize(PHONE);
  await shot(hr, "closed-list-390");

  // Achieng reads the steps shared with her and downloads her letter.
  const me = await open(ACHIENG, "/me?tab=documents", "My work");
  const mine = me.locator("[data-slot=my-case-letter]");
  await mine.getByText("Late on three days").waitFor({ timeout: 20_000 });
  await mine.getByText("Reasons: The strike was real; the warning is lowered.").waitFor();
  assert.equal(await mine.getByText(/9:40/).count(), 0);
  const own = await download(me, mine.getByRole("button", { name: /^Case letter PDF/ }));
  assert.equal(own.name, letter.name);
  assert.match(own.text, /This warning expires on 2026-08-20\./);
  await shot(me, "mine");
  await me.setViewportSize(PHONE);
  await shot(me, "mine-390");
});
