// Delivering what the books tell people, in Chromium through the real engine, on Kenyan
// cloud books. Changing how Achieng and Kamau are paid tells each at their previous
// contact, and the owner changing her own payment details tells payroll's people. The
// owner's people page lists the messages to send: Achieng's e-mail and Kamau's text each
// open the person's own mail or messages with the words filled in, and Achieng's is
// marked sent. Otieno of HR sees the text still to send and not payroll's notice; Akinyi
// of payroll, who has no HR access, reads payroll's notice on the pay runs and marks it
// read. Pages at 1360 and 390 px; screenshots go to build/web-screenshots/people-notices-*.png.
import assert from "node:assert/strict";
import { test } from "node:test";
import { harnessForFile, screenshots, setUpCloudBook } from "./helpers.mjs";
import { atBothWidths, cloudCaller, DESKTOP, hirer, opener } from "./people-seeds.mjs";

const OWNER = "wanjiku@example.com";
const HR = "otieno@example.com";
const PAY = "akinyi@example.com";
const BOOK = "Duka la Habari";
const CHANGED = "Your salary payment details were changed in Tavoro. If you didn't ask for this, tell HR now.";
const OWN = "The Owner changed their own payment details.";
const both = atBothWidths(screenshots("people-notices"));
const harness = await harnessForFile({ webService: true, clock: "2026-05-20T06:00:00Z" });
const fake = harness.webService;
const ok = cloudCaller(fake);

test("messages the books wrote for people: sent by hand by HR, read in the app by payroll's people", async () => {
  const ownerUser = fake.addUser({ email: OWNER, twoFactor: true });
  fake.addUser({ email: HR, name: "Otieno Ouma" });
  fake.addUser({ email: PAY, name: "Akinyi Wafula" });
  const book = fake.addBook({
    owner: OWNER,
    name: BOOK,
    members: [
      { email: HR, role: "custom", perms: ["hr.view", "hr.edit", "people.view"] },
      { email: PAY, role: "custom", perms: ["payroll.view", "payroll.edit"] },
    ],
  });
  await setUpCloudBook(fake, book, { owner: OWNER, name: BOOK });
  for (const module of ["hr", "payroll"]) await ok(book, OWNER, "setModuleEnabled", [module, true]);
  const hire = hirer(ok, book, OWNER, BOOK);
  const achieng = await hire("Achieng Otieno", { record: { personalEmail: "achieng@home.example" } });
  const kamau = await hire("Kamau Njoroge", { record: { phone: "0711 222 333" } });
  const wanjiku = await hire("Wanjiku Kamau");
  await ok(book, OWNER, "linkEmployeeUser", [{ employeeId: wanjiku, userId: ownerUser.id, note: "The owner's own record" }]);
  const stored = async (id) => (await ok(book, OWNER, "employees", [])).find((row) => row.id === id).data;
  await ok(book, OWNER, "saveEmployee", [{ ...(await stored(achieng)), paymentMethod: { kind: "mpesa", number: "0712345678" } }, "Paid by M-PESA"]);
  await ok(book, OWNER, "saveEmployee", [{ ...(await stored(kamau)), paymentMethod: { kind: "mpesa", number: "0711222333" } }, "Paid by M-PESA"]);
  await ok(book, OWNER, "saveEmployee", [{ ...(await stored(wanjiku)), paymentMethod: { kind: "mpesa", number: "0722000111" } }, "My own M-PESA"]);

  // The owner: every message to send, and payroll's notice, which she holds the access for.
  const openAs = opener(harness, fake, book, BOOK);
  const owner = await openAs(OWNER, "/people", "People", DESKTOP);
  const card = owner.getByRole("region", { name: "Messages to send" });
  const notice = (scope, to) => scope.locator("[data-slot=hr-notice]").filter({ hasText: to });
  const email = notice(card, "To achieng@home.example by e-mail");
  await email.getByText(CHANGED).waitFor({ timeout: 30_000 });
  const text = notice(card, "To 0711 222 333 by text message");
  await text.waitFor();
  await notice(card, "For everyone who may edit payroll").getByText(OWN).waitFor();
  const mailto = await email.getByRole("link", { name: "Write the e-mail" }).getAttribute("href");
  assert.equal(mailto, `mailto:achieng%40home.example?subject=${encodeURIComponent("A message from your employer")}&body=${encodeURIComponent(CHANGED)}`);
  assert.equal(await text.getByRole("link", { name: "Write the text" }).getAttribute("href"), `sms:0711222333?body=${encodeURIComponent(CHANGED)}`);
  await both(owner, "to-send");
  await email.getByRole("button", { name: "Mark sent" }).click();
  await owner.getByText("Marked sent").waitFor({ timeout: 20_000 });
  await email.waitFor({ state: "detached", timeout: 20_000 });
  assert.deepEqual((await ok(book, OWNER, "hrNotices", [])).map((row) => row.recipient), ["0711 222 333", "payroll.edit"]);
  await owner.context().close();

  // Otieno of HR: the text still to send; payroll's notice is not his.
  const hr = await openAs(HR, "/people", "People", DESKTOP);
  const hrCard = hr.getByRole("region", { name: "Messages to send" });
  await notice(hrCard, "To 0711 222 333 by text message").waitFor({ timeout: 30_000 });
  assert.equal(await hrCard.getByText(OWN).count(), 0);
  assert.equal(await hrCard.locator("[data-slot=hr-notice]").count(), 1);
  await hr.context().close();

  // Akinyi of payroll reads payroll's notice on the pay runs and marks it read.
  const pay = await openAs(PAY, "/payroll", "Payroll", DESKTOP);
  const forYou = pay.getByRole("region", { name: "For you" });
  const own = notice(forYou, "For everyone who may edit payroll");
  await own.getByText(OWN).waitFor({ timeout: 30_000 });
  assert.equal(await forYou.getByRole("link").count(), 0, "nothing to send by hand");
  await both(pay, "for-payroll");
  await own.getByRole("button", { name: "Mark read" }).click();
  await pay.getByText("Marked read").waitFor({ timeout: 20_000 });
  await forYou.waitFor({ state: "detached", timeout: 20_000 });
  assert.deepEqual(await ok(book, PAY, "hrNotices", []), []);
  await pay.context().close();
});
