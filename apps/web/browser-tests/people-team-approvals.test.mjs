// Approvals that reach the manager, in Chromium through the real engine, on Kenyan cloud
// books whose leave and overtime policies are the seeded ones (one manager step each):
// Juma asks for two days of leave and claims three hours of overtime; Amina, his manager
// and linked to her own record, finds both among her own approvals and approves them.
// Wanjiku, the owner, also on the payroll and managed by nobody, claims overtime of her
// own: it waits in her approvals inbox beside the leave of Kip (who has no manager
// either), each naming whose days or hours they are, and the note field says a note is
// needed before she approves her own. Last, Wanjiku invites Chebet by address from her
// profile; Chebet signs in with that address and opens her own space, now linked.
// Screenshots go to build/web-screenshots/people-team-approvals-*.png.
import assert from "node:assert/strict";
import { test } from "node:test";
import { harnessForFile, screenshots, setUpCloudBook } from "./helpers.mjs";
import { cloudCaller, DESKTOP, hirer, opener, PHONE } from "./people-seeds.mjs";
import { dismissToasts } from "./sales-helpers.mjs";

const OWNER = "wanjiku@example.com";
const AMINA = "amina@example.com";
const JUMA = "juma@example.com";
const KIP = "kip@example.com";
const CHEBET = "chebet@example.com";
const BOOK = "Duka la Timu";
const shot = screenshots("people-team-approvals");
const harness = await harnessForFile({ webService: true, clock: "2026-05-20T06:00:00Z" });
const fake = harness.webService;
const ok = cloudCaller(fake);
const dialog = (page, name) => page.getByRole("dialog").filter({ hasText: name });

test("a linked manager approves their team's leave and overtime, HR decides the rest, and an invited employee signs in to their own space", async () => {
  const owner = fake.addUser({ email: OWNER, name: "Wanjiku Kamau", twoFactor: true });
  const amina = fake.addUser({ email: AMINA, name: "Amina Hassan" });
  const juma = fake.addUser({ email: JUMA, name: "Juma Otieno" });
  const kip = fake.addUser({ email: KIP, name: "Kip Langat" });
  const chebet = fake.addUser({ email: CHEBET, name: "Chebet Kiprop" });
  // Staff who ask, and decide only what waits on them by name.
  const staff = (email) => ({ email, role: "staff", perms: ["requests.create"] });
  const book = fake.addBook({ owner: OWNER, name: BOOK, members: [AMINA, JUMA, KIP, CHEBET].map(staff) });
  await setUpCloudBook(fake, book, { owner: OWNER, name: BOOK });
  for (const module of ["hr", "approvals", "self_service", "leave", "attendance"]) await ok(book, OWNER, "setModuleEnabled", [module, true]);
  const hire = hirer(ok, book, OWNER, BOOK);
  const openAs = opener(harness, fake, book, BOOK);
  const ids = {
    owner: await hire("Wanjiku Kamau", { overtimeEligible: true }),
    amina: await hire("Amina Hassan"),
    kip: await hire("Kip Langat"),
    chebet: await hire("Chebet Kiprop"),
  };
  ids.juma = await hire("Juma Otieno", { managerId: ids.amina, overtimeEligible: true });
  for (const [who, user] of [["owner", owner], ["amina", amina], ["juma", juma], ["kip", kip]]) {
    await ok(book, OWNER, "linkEmployeeUser", [{ employeeId: ids[who], userId: user.id, note: "Their own login" }]);
  }
  // The pack's leave types, and the default leave and overtime policies with them.
  await ok(book, OWNER, "seedLeaveTypes");
  const policies = await ok(book, OWNER, "listApprovalPolicies");
  for (const kind of ["leave_request", "overtime"]) {
    assert.deepEqual(policies.filter((policy) => policy.docKind === kind).map((policy) => policy.steps), [[{ kind: "manager" }]], kind);
  }

  const annual = (await ok(book, OWNER, "leaveTypes")).find((type) => type.packKey === "ke.annual");
  const leave = (employee, startDate, endDate) => ({ typeId: annual.id, startDate, endDate, halfStart: false, halfEnd: false, reason: "Family visit", overrideNote: "Agreed" });
  const jumaLeave = await ok(book, JUMA, "requestLeave", [leave(ids.juma, "2026-06-03", "2026-06-04")]);
  const jumaOvertime = await ok(book, JUMA, "submitMyOvertime", [{ date: "2026-05-18", hoursMilli: 3000, class: "weekday", note: "Stock count" }]);
  await ok(book, KIP, "requestLeave", [leave(ids.kip, "2026-06-08", "2026-06-08")]);
  const ownOvertime = await ok(book, OWNER, "submitMyOvertime", [{ date: "2026-05-16", hoursMilli: 2500, class: "rest_day", note: "Delivery came late" }]);
  const jumaState = await ok(book, OWNER, "approvalState", ["leave_request", jumaLeave.id]);
  assert.deepEqual(jumaState.policy.steps, [{ kind: "person", id: amina.id }], "routed to Amina's login");
  assert.equal(jumaState.routingNote, null);
  const ownState = await ok(book, OWNER, "approvalState", ["overtime", ownOvertime.id]);
  assert.deepEqual(ownState.policy.steps, [{ kind: "hr_group" }]);
  assert.equal(ownState.routingNote, "No manager on Wanjiku Kamau's record; sent to HR");

  // Amina finds Juma's leave and overtime among her own approvals and approves both.
  const manager = await openAs(AMINA, "/me?tab=team", "My work", DESKTOP);
  const mine = manager.getByRole("list", { name: "Waiting for you" });
  const jumaLeaveItem = mine.getByRole("listitem", { name: /^Annual leave for Juma Otieno: 3 Jun 2026 to 4 Jun 2026, 2 days/ });
  const jumaOvertimeItem = mine.getByRole("listitem", { name: /^Overtime for Juma Otieno: 18 May 2026, 3 hours/ });
  await jumaLeaveItem.waitFor({ timeout: 30_000 });
  await jumaOvertimeItem.waitFor();
  await shot(manager, "manager-approvals");
  for (const item of [jumaLeaveItem, jumaOvertimeItem]) {
    await item.getByRole("button", { name: "Approve" }).click();
    await dialog(manager, "Approve this?").getByRole("button", { name: "Approve" }).click();
    await item.waitFor({ state: "detached", timeout: 20_000 });
    await dismissToasts(manager);
  }
  await manager.getByText("Nothing waits for your approval").waitFor({ timeout: 20_000 });
  await manager.context().close();
  assert.equal((await ok(book, OWNER, "approvalState", ["leave_request", jumaLeave.id])).status, "approved");
  assert.equal((await ok(book, OWNER, "approvalState", ["overtime", jumaOvertime.id])).status, "approved");

  // Wanjiku's inbox: Kip's leave and her own overtime, each naming its person; no sum on leave.
  const hr = await openAs(OWNER, "/approvals", "Approvals", DESKTOP);
  const waiting = hr.getByRole("list", { name: "Waiting for you" });
  // The engine's days read as the screens write them.
  const kipItem = waiting.getByRole("listitem", { name: "Annual leave for Kip Langat: 8 Jun 2026, 1 day" });
  const ownItem = waiting.getByRole("listitem", { name: "Overtime for Wanjiku Kamau: 16 May 2026, 2.5 hours" });
  await kipItem.waitFor({ timeout: 30_000 });
  await ownItem.waitFor();
  assert.doesNotMatch(await kipItem.innerText(), /KSh/);
  await shot(hr, "inbox");
  await hr.setViewportSize(PHONE);
  await shot(hr, "inbox-390");
  await hr.setViewportSize(DESKTOP);
  await ownItem.getByRole("button", { name: "Approve" }).click();
  const approving = dialog(hr, "Approve Overtime for Wanjiku Kamau");
  const note = approving.getByRole("textbox", { name: "Note (needed)" });
  await note.waitFor();
  await approving.getByRole("button", { name: "Approve" }).click();
  await approving.getByText("Add a note to approve your own request.").waitFor();
  await shot(hr, "own-overtime-note");
  await note.fill("Agreed with Amina");
  await approving.getByRole("button", { name: "Approve" }).click();
  await ownItem.waitFor({ state: "detached", timeout: 20_000 });
  assert.equal((await ok(book, OWNER, "approvalState", ["overtime", ownOvertime.id])).status, "approved");

  // Chebet, invited by address from her profile.
  await hr.goto(`/people/${ids.chebet}`);
  const login = hr.getByRole("region", { name: "Login" });
  await login.getByRole("button", { name: "Invite" }).click();
  const inviting = dialog(hr, "Invite to Tavoro");
  await inviting.getByLabel("Email").fill(CHEBET);
  await inviting.getByRole("button", { name: "Send invite" }).click();
  await hr.getByText(`Invitation sent to ${CHEBET}`).waitFor({ timeout: 20_000 });
  await hr.context().close();

  // She signs in with that address; her home is her own space, and she is linked.
  const invited = await openAs(CHEBET, "/", "My work", DESKTOP);
  await invited.waitForURL((url) => url.pathname === "/me", { timeout: 30_000 });
  await invited.getByRole("link", { name: "Me", exact: true }).waitFor({ timeout: 30_000 });
  await shot(invited, "invited-me");
  await invited.context().close();
  const profile = await ok(book, OWNER, "employeeProfile", [ids.chebet]);
  assert.equal(profile.userId, chebet.id);
});
