// From the profile to the person's own space, in Chromium through the real engine and the
// web service's counterpart: the owner invites Amina from her profile (the mail goes with
// the Employee role), withdraws a first invitation sent to a wrong address, and sends it
// again; Amina accepts the link on a device that has no books, "Go to my books" opens the
// books she joined at her own space, and she asks for sick leave with its certificate;
// Njeri, an HR officer of the built-in "HR" role, corrects Amina's next of kin; Amina
// opening a colleague's profile is told she needs access. Screenshots: people-invite-*.png.
import assert from "node:assert/strict";
import { test } from "node:test";
import { harnessForFile, screenshots, setUpCloudBook } from "./helpers.mjs";
import { atBothWidths, cloudCaller, DESKTOP, hirer, opener } from "./people-seeds.mjs";
import { dismissToasts, pickDate } from "./sales-helpers.mjs";

const OWNER = "wanjiku@example.com";
const AMINA = "amina@example.com";
const NJERI = "njeri@example.com";
const BOOK = "Duka la Amina";
const shot = screenshots("people-invite");
const both = atBothWidths(shot);
const harness = await harnessForFile({ webService: true, clock: "2026-05-20T06:00:00Z" });
const fake = harness.webService;
const ok = cloudCaller(fake);
const dialog = (page, name) => page.getByRole("dialog").filter({ hasText: name });
const pendingInvites = (book, email) =>
  [...fake.state.invites.values()].filter((made) => made.bookId === book.bookId && made.email === email && !made.revoked && !made.usedAt);

test("an invitation from the profile reaches the person's own space, and HR of the built-in role keeps the record", async () => {
  fake.addUser({ email: OWNER, twoFactor: true });
  fake.addUser({ email: AMINA, name: "Amina Wekesa" });
  fake.addUser({ email: NJERI, name: "Njeri Kamau" });
  const book = fake.addBook({ owner: OWNER, name: BOOK, members: [{ email: NJERI, role: "hr" }] });
  await setUpCloudBook(fake, book, { owner: OWNER, name: BOOK });
  for (const module of ["hr", "self_service", "leave"]) await ok(book, OWNER, "setModuleEnabled", [module, true]);
  await ok(book, OWNER, "seedLeaveTypes");
  const hire = hirer(ok, book, OWNER, BOOK);
  const amina = await hire("Amina Wekesa");
  const colleague = await hire("Baraka Mutua");
  const [listed] = (await ok(book, OWNER, "employees", [])).filter((row) => row.id === amina);
  await ok(book, OWNER, "saveEmployee", [{ ...listed.data, nextOfKin: [{ name: "Halima Wekesa", relationship: "Mother", phone: "0700000001" }] }, "From her form"]);
  const openAs = opener(harness, fake, book, BOOK);

  // The owner invites Amina from her profile: first to a wrong address, withdrawn, then to hers.
  const owner = await openAs(OWNER, `/people/${amina}`, "Amina Wekesa", DESKTOP);
  const login = owner.getByRole("region", { name: "Login" });
  const invite = async (email) => {
    await login.getByRole("button", { name: "Invite" }).click();
    const inviting = dialog(owner, "Invite to Tavoro");
    await inviting.getByLabel("Email").fill(email);
    await inviting.getByRole("button", { name: "Send invite" }).click();
    await owner.getByText(`Invitation sent to ${email}`, { exact: true }).waitFor({ timeout: 20_000 });
    await login.getByText(`Invitation sent to ${email}, not yet taken up.`).waitFor({ timeout: 20_000 });
    await dismissToasts(owner);
  };
  await invite("amina.w@example.com");
  assert.equal(pendingInvites(book, "amina.w@example.com").length, 1, "the team's invitation went too");
  await login.getByRole("button", { name: "Withdraw invitation" }).click();
  await dialog(owner, "Withdraw this invitation?").getByRole("button", { name: "Withdraw invitation" }).click();
  await owner.getByText("Invitation withdrawn").waitFor({ timeout: 20_000 });
  await login.getByRole("button", { name: "Invite" }).waitFor({ timeout: 20_000 });
  assert.equal(pendingInvites(book, "amina.w@example.com").length, 0, "the team's invitation is withdrawn with it");
  await dismissToasts(owner);
  await invite(AMINA);
  const [sent] = pendingInvites(book, AMINA);
  assert.equal(sent.role, "employee", "she joins as Employee");
  assert.ok(fake.state.mail.some((mail) => mail.kind === "invite" && mail.to === AMINA && mail.token === sent.token), "the link is mailed");
  await both(owner, "1-invited");
  await owner.context().close();

  // Amina opens the link on a device with no books; the books she joined open at her own space.
  const { cookie } = fake.signIn(AMINA);
  const me = await harness.openPage(`${fake.origin}/cloud/invite#${sent.token}`, { cookies: [cookie], viewport: DESKTOP });
  await me.getByText("You joined as Employee").waitFor({ timeout: 30_000 });
  await shot(me, "2-joined");
  await me.getByRole("button", { name: "Go to my books" }).click();
  await me.waitForURL((url) => url.pathname === "/me", { timeout: 30_000 });
  await me.getByRole("heading", { level: 1, name: "My work" }).waitFor({ timeout: 30_000 });
  assert.equal((await ok(book, OWNER, "employeeProfile", [amina])).userId, fake.state.users.get([...fake.state.users.keys()].find((key) => fake.state.users.get(key).email === AMINA)).id);

  // Sick leave with its certificate, asked for from her own space.
  await me.getByRole("button", { name: "Request leave" }).click();
  const asking = dialog(me, "Request leave");
  await asking.getByRole("combobox", { name: "Leave type" }).click();
  await me.getByRole("option", { name: "Sick leave" }).click();
  await pickDate(me, asking, "First day", "2026-05-21");
  await pickDate(me, asking, "Last day", "2026-05-22");
  const chooser = me.waitForEvent("filechooser");
  await asking.getByRole("button", { name: "Choose the certificate" }).click();
  await (await chooser).setFiles({ name: "sick-note.pdf", mimeType: "application/pdf", buffer: Buffer.from("%PDF-1.4\n%%EOF\n") });
  await asking.getByText("sick-note.pdf").waitFor({ timeout: 20_000 });
  await pickDate(me, asking, /^Expected back on/, "2026-05-25");
  await asking.locator("[data-slot=leave-warnings]").getByText("Attach the certificate.").waitFor({ state: "detached", timeout: 20_000 });
  await both(me, "3-sick-leave");
  await asking.getByRole("button", { name: "Send request" }).click();
  await me.getByText("Leave request sent").waitFor({ timeout: 20_000 });
  await dismissToasts(me);
  const [asked] = await ok(book, OWNER, "leaveRequests", [{ employeeId: amina }]);
  assert.equal(asked.input.typeId, "lt:ke.sick");
  assert.ok(asked.input.attachmentId, "the certificate is kept with the request");

  // A colleague's profile is not hers to read: she is told she needs access, with nothing to retry.
  await me.goto(new URL(`/people/${colleague}`, me.url()).href);
  await me.getByText("You need access to see this").waitFor({ timeout: 30_000 });
  assert.equal(await me.getByRole("button", { name: "Try again" }).count(), 0);
  await shot(me, "4-colleague-refused");
  await me.context().close();

  // Njeri of HR, the built-in role, corrects Amina's next of kin.
  const hr = await openAs(NJERI, `/people/${amina}`, "Amina Wekesa", DESKTOP);
  await hr.getByRole("button", { name: "Edit details" }).click();
  const edit = dialog(hr, "Edit details");
  const phone = edit.getByRole("textbox", { name: "Phone", exact: true }).first();
  await phone.fill("0722333444");
  await edit.getByLabel(/^Note/).fill("She gave the right number");
  await both(hr, "5-next-of-kin");
  await edit.getByRole("button", { name: "Save", exact: true }).click();
  await hr.getByText("Details saved").waitFor({ timeout: 20_000 });
  const corrected = (await ok(book, OWNER, "employees", [])).find((row) => row.id === amina).data;
  assert.deepEqual(corrected.nextOfKin, [{ name: "Halima Wekesa", relationship: "Mother", phone: "0722333444" }]);
  // Reads the role does not hold (pay, the team) are refused by the books server and left out.
  assert.deepEqual(hr.problems.filter((problem) => !/status of 40[34]/.test(problem)), []);
});
