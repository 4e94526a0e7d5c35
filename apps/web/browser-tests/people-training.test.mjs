// Training in Chromium through the real engine, on Kenyan cloud books: HR opens a first-aid
// session of today with Achieng and Kamau invited, marks her attended and him absent,
// completes it issuing certificates, finds hers among the certificates with its expiry
// two years on and the session's whole cost on her in the cost report; Achieng, whose
// login is linked to her record, sees the session and the certificate on My work.
// Pages at 1360 and 390 px; screenshots go to build/web-screenshots/people-training-*.png.
import assert from "node:assert/strict";
import { test } from "node:test";
import { harnessForFile, screenshots, setUpCloudBook } from "./helpers.mjs";
import { atBothWidths, cloudCaller, DESKTOP, hirer, opener } from "./people-seeds.mjs";
import { dismissToasts } from "./sales-helpers.mjs";

const OWNER = "wanjiku@example.com";
const ACHIENG = "achieng@example.com";
const BOOK = "Duka la Mafunzo";
const shot = screenshots("people-training");
const harness = await harnessForFile({ webService: true, clock: "2026-05-20T07:00:00Z" });
const fake = harness.webService;
const ok = cloudCaller(fake);

const both = atBothWidths(shot);

test("a session marked and completed with certificates, its cost on who attended, and the certificate on the employee's own page", async () => {
  fake.addUser({ email: OWNER, twoFactor: true });
  const achiengUser = fake.addUser({ email: ACHIENG, name: "Achieng Otieno" });
  const book = fake.addBook({ owner: OWNER, name: BOOK, members: [{ email: ACHIENG, role: "staff" }] });
  await setUpCloudBook(fake, book, { owner: OWNER, name: BOOK });
  for (const module of ["hr", "self_service", "training"]) await ok(book, OWNER, "setModuleEnabled", [module, true]);
  const hire = hirer(ok, book, OWNER, BOOK);
  const achieng = await hire("Achieng Otieno");
  const kamau = await hire("Kamau Njoroge");
  await ok(book, OWNER, "linkEmployeeUser", [{ employeeId: achieng, userId: achiengUser.id, note: "Her own login" }]);
  const course = await ok(book, OWNER, "saveTrainingCourse", [{ id: null, title: "First aid", provider: "Red Cross", validityMonths: 24 }]);
  const session = await ok(book, OWNER, "saveTrainingSession", [{ id: null, courseId: course.id, startsOn: "2026-05-20", endsOn: "2026-05-20", place: "Shop floor", trainer: "Red Cross", cost: 300_000 }]);
  await ok(book, OWNER, "setTrainingAttendance", [{ sessionId: session.id, employeeIds: [achieng, kamau], status: "invited" }]);

  // HR opens the session and marks who came.
  const hr = await (opener(harness, fake, book, BOOK))(OWNER, "/people/training?tab=sessions", "Training", DESKTOP);
  const sessions = hr.getByRole("region", { name: "Sessions" });
  await sessions.getByText("2 invited").waitFor({ timeout: 20_000 });
  await both(hr, "sessions");
  await sessions.getByRole("button", { name: /^Open First aid/ }).click();
  const sheet = hr.getByRole("dialog").filter({ hasText: "People" });
  await sheet.getByRole("button", { name: "Mark attended · Achieng Otieno" }).click();
  await sheet.getByText("1 attended · 1 invited").waitFor();
  await sheet.getByRole("button", { name: "Mark absent · Kamau Njoroge" }).click();
  await sheet.getByText("1 attended · 1 absent").waitFor();
  await both(hr, "session");

  // Completed with certificates: the session is over and takes no invitation.
  await sheet.getByRole("button", { name: "Complete" }).click();
  const confirm = hr.getByRole("dialog").filter({ hasText: "Complete the session?" });
  await confirm.getByRole("button", { name: "Complete" }).click();
  await sheet.getByText("Completed", { exact: true }).waitFor();
  assert.equal(await sheet.getByRole("button", { name: "Add people" }).count(), 0);
  await hr.keyboard.press("Escape");
  await dismissToasts(hr);

  // Her certificate, issued today and valid two years; his absence earned none.
  await hr.getByRole("tab", { name: "Certificates" }).click();
  const certificates = hr.getByRole("region", { name: "Certificates" });
  const hers = certificates.getByRole("listitem", { name: "First aid · Achieng Otieno" });
  await hers.getByText("Issued 20 May 2026 · Expires 20 May 2028").waitFor();
  await hers.getByText("Current").waitFor();
  assert.equal(await certificates.getByRole("listitem", { name: /Kamau/ }).count(), 0);
  await both(hr, "certificates");

  // The year so far: the session's whole cost, all on the one who attended.
  await hr.getByRole("tab", { name: "Costs" }).click();
  const costs = hr.getByRole("region", { name: "Training costs" });
  await costs.getByRole("region", { name: "By person" }).getByRole("listitem", { name: "Achieng Otieno" }).getByText(/3,000/).waitFor();
  await costs.getByRole("region", { name: "By course" }).getByText("1 session · 1 attended").waitFor();
  assert.equal(await costs.locator("[data-slot=training-total]").innerText(), "KSh 3,000");
  await both(hr, "costs");

  // Achieng's own page: the session she attended and the certificate she holds.
  const her = await (opener(harness, fake, book, BOOK))(ACHIENG, "/me?tab=documents", "My work", DESKTOP);
  const mine = her.getByRole("region", { name: "My training" });
  await mine.getByRole("listitem", { name: "First aid" }).first().waitFor({ timeout: 20_000 });
  await mine.getByRole("region", { name: "Certificates" }).getByText("Expires 20 May 2028", { exact: false }).waitFor();
  await mine.getByRole("region", { name: "Sessions" }).getByText("Attended").waitFor();
  await both(her, "mine");
});
