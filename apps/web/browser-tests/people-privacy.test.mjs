// What the people records keep from those without HR's sensitive grant, in Chromium through
// the real engine, on Kenyan cloud books: Kamau, who reports to Achieng, is off sick for three
// days; Achieng, a manager with no HR grant, finds him on her team card with his annual leave
// and nothing of his sick or maternity balance, whose fall would tell her he was ill. HR opens
// a case against him with its allegation; Wanjiru, a Viewer, reads on the audit log that a case
// was opened and a step recorded, but not whom it is against or what was alleged, while the
// owner's log still says it; opening Exits, she reads the right they need. On other books
// Kamau resigns, Faraji claims overtime he is not marked eligible for, and HR invites Faraji
// at his home address; Zawadi, a Viewer, reads on the audit log that each happened, with no
// sum, address or name of theirs, while the owner reads them all. HR without the sensitive
// grant opens the ledger of a starter with no leave and reads that nothing is recorded yet.
// Pages at 1360 and 390 px;
// screenshots go to
// build/web-screenshots/people-privacy-*.png.
import assert from "node:assert/strict";
import { test } from "node:test";
import { harnessForFile, screenshots, setUpCloudBook } from "./helpers.mjs";
import { atBothWidths, cloudCaller, DESKTOP, hirer, opener, RESIGNATION_PROCEDURE as procedure } from "./people-seeds.mjs";

const OWNER = "wanjiku@example.com";
const ACHIENG = "achieng@example.com";
const VIEWER = "wanjiru@example.com";
const BOOK = "Duka la Siri";
const VIEWER_GRANTS = ["sales.view", "purchases.view", "money.view", "stock.view", "people.view", "assets.view", "budgets.view", "reports.view", "tax.view"];
const both = atBothWidths(screenshots("people-privacy"));
const harness = await harnessForFile({ webService: true, clock: "2026-05-20T06:00:00Z" });
const fake = harness.webService;
const ok = cloudCaller(fake);

test("a manager sees no health leave on the team card, and a Viewer reads no case in the audit log", async () => {
  fake.addUser({ email: OWNER, twoFactor: true });
  const achiengUser = fake.addUser({ email: ACHIENG, name: "Achieng Otieno" });
  fake.addUser({ email: VIEWER, name: "Wanjiru Kamau" });
  const book = fake.addBook({
    owner: OWNER,
    name: BOOK,
    members: [
      { email: ACHIENG, role: "staff", perms: ["requests.create"] },
      { email: VIEWER, role: "Viewer", perms: VIEWER_GRANTS },
    ],
  });
  await setUpCloudBook(fake, book, { owner: OWNER, name: BOOK });
  for (const module of ["hr", "approvals", "self_service", "leave", "discipline"]) await ok(book, OWNER, "setModuleEnabled", [module, true]);
  const hire = hirer(ok, book, OWNER, BOOK);
  const openAs = opener(harness, fake, book, BOOK);
  const achieng = await hire("Achieng Otieno");
  const kamau = await hire("Kamau Njoroge", { managerId: achieng });
  await ok(book, OWNER, "linkEmployeeUser", [{ employeeId: achieng, userId: achiengUser.id, note: "Her own login" }]);

  // Kamau off sick Monday to Wednesday, recorded by HR: 3 days of his sick leave taken.
  await ok(book, OWNER, "recordLeave", [
    {
      employeeId: kamau,
      typeId: "lt:ke.sick",
      startDate: "2026-05-11",
      endDate: "2026-05-13",
      halfStart: false,
      halfEnd: false,
      reason: "Flu",
      attachmentId: null,
      expectedReturnDate: null,
      overrideNote: "Certificate seen",
    },
  ]);
  const hrBalances = await ok(book, OWNER, "leaveBalances", [{ employeeId: kamau, asAt: "2026-05-20" }]);
  const sick = hrBalances.find((balance) => balance.typeId === "lt:ke.sick");
  assert.equal(sick.takenMilli, 3_000, "HR reads the sick days taken");

  // Achieng's team card: his annual leave, nothing of his sick or maternity leave.
  const me = await openAs(ACHIENG, "/me?tab=team", "My work", DESKTOP);
  const row = me.locator("[data-slot=team-member]").filter({ hasText: "Kamau Njoroge" });
  await row.getByText(/Annual leave: .* left/).waitFor({ timeout: 30_000 });
  const card = await row.innerText();
  assert.doesNotMatch(card, /Sick|Maternity/i, card);
  const [member] = await ok(book, ACHIENG, "myTeam");
  const types = await ok(book, OWNER, "leaveTypes");
  const health = new Set(types.filter((type) => type.healthClass).map((type) => type.id));
  assert.ok(health.has("lt:ke.sick"));
  assert.deepEqual(
    member.balances.filter((balance) => health.has(balance.typeId)),
    [],
    "the engine hands the manager no health-class balance",
  );
  await both(me, "team-card");
  await me.context().close();

  // HR opens a case against Kamau with its allegation.
  const opened = await ok(book, OWNER, "openHrCase", [{ employeeId: kamau, kind: "discipline", category: "Stock count", openedOn: "2026-05-18" }]);
  await ok(book, OWNER, "addHrCaseStep", [{ caseId: opened.id, kind: "allegation", onDate: "2026-05-18", data: { text: "Stock missing after his shift" }, employeeVisible: true }]);

  // The Viewer reads that a case was opened and a step recorded, not whom or what.
  const viewerRows = (await ok(book, VIEWER, "auditLog", [{ limit: 4 }])).rows;
  const caseRows = viewerRows.filter((logged) => logged.action.startsWith("hr.case."));
  // Only the log's own member is left: who did it.
  assert.deepEqual(
    caseRows.map((logged) => [logged.action, Object.keys(logged.detail)]),
    [
      ["hr.case.step", ["actor"]],
      ["hr.case.opened", ["actor"]],
    ],
  );
  const log = await openAs(VIEWER, "/settings/audit", "Audit log", DESKTOP);
  const openedRow = log.locator('[data-action="hr.case.opened"]');
  const stepRow = log.locator('[data-action="hr.case.step"]');
  await openedRow.getByText("Opened a disciplinary case").waitFor({ timeout: 30_000 });
  await stepRow.getByText("Recorded a step of a disciplinary case").waitFor();
  for (const shown of [await openedRow.innerText(), await stepRow.innerText()]) {
    assert.ok(!shown.includes(kamau) && !shown.includes(opened.id), shown);
    assert.doesNotMatch(shown, /allegation|Kamau/i, shown);
  }
  await both(log, "viewer-audit");
  await log.context().close();

  // Exits opened by the Viewer say which right they need, not that the books lack them.
  const exits = await openAs(VIEWER, "/people/exits", "Exits", DESKTOP);
  await exits.getByText("Your role doesn't include “View people records”, which exits need. Ask the owner for it.").waitFor({ timeout: 30_000 });
  assert.equal(await exits.getByText("Exits are not available on these books yet.").count(), 0);
  await both(exits, "viewer-exits");
  await exits.context().close();

  // The owner, who holds every grant, still reads whom the case is against.
  const ownerRows = (await ok(book, OWNER, "auditLog", [{ limit: 4 }])).rows;
  const ownerOpened = ownerRows.find((logged) => logged.action === "hr.case.opened");
  assert.equal(ownerOpened.detail.employeeId, kamau);
  const ownerLog = await openAs(OWNER, "/settings/audit", "Audit log", DESKTOP);
  await ownerLog.locator('[data-action="hr.case.step"]').getByText(/allegation/i).waitFor({ timeout: 30_000 });
  await both(ownerLog, "owner-audit");
  // The cloud answers 404 for what these books never set up (as on every cloud road).
  assert.deepEqual(ownerLog.problems.filter((problem) => !/status of 404/.test(problem)), []);
});

// Otieno keeps the leave records (HR's view and edit, not its sensitive grant): Kamau's ledger
// lists his three sick days as leave taken, with neither the type nor the figure, whose unit
// would tell it (maternity counts months); his annual leave reads in full.
test("HR without the sensitive grant reads a health leave's ledger row with no type or figure", async () => {
  const owner = "amani@example.com";
  const hr = "otieno.hr@example.com";
  const name = "Duka la Afya";
  fake.addUser({ email: owner, twoFactor: true });
  fake.addUser({ email: hr, name: "Otieno Were" });
  const book = fake.addBook({ owner, name, members: [{ email: hr, role: "staff", perms: ["people.view", "hr.view", "hr.edit"] }] });
  await setUpCloudBook(fake, book, { owner, name });
  for (const module of ["hr", "leave"]) await ok(book, owner, "setModuleEnabled", [module, true]);
  const kamau = await hirer(ok, book, owner, name)("Kamau Njoroge");
  const leave = (typeId, startDate, endDate, reason) => ok(book, owner, "recordLeave", [{ employeeId: kamau, typeId, startDate, endDate, halfStart: false, halfEnd: false, reason, attachmentId: null, expectedReturnDate: null, overrideNote: "Certificate seen" }]);
  await leave("lt:ke.sick", "2026-05-11", "2026-05-13", "Flu");
  await leave("lt:ke.annual", "2026-04-08", "2026-04-09", "Family visit");

  const rows = await ok(book, hr, "leaveLedger", [{ employeeId: kamau }]);
  const withheld = rows.filter((row) => row.daysMilli === null);
  assert.equal(withheld.length, 1, JSON.stringify(rows));
  assert.equal(withheld[0].typeId, "", "no type");
  assert.ok(rows.some((row) => row.typeId === "lt:ke.annual" && row.daysMilli === -2_000), JSON.stringify(rows));

  const page = await opener(harness, fake, book, name)(hr, `/people/leave?tab=balances&employee=${kamau}`, "Leave", DESKTOP);
  const ledger = page.getByRole("list", { name: "Leave ledger" });
  await ledger.locator("[data-slot=ledger-row]").first().waitFor({ timeout: 30_000 });
  const shown = await ledger.innerText();
  assert.doesNotMatch(shown, /Sick|Maternity|Flu|-3 days|3 days/i, shown);
  const annual = ledger.locator("[data-slot=ledger-row]").filter({ hasText: "Annual" });
  await annual.getByText("-2 days").waitFor();
  await both(page, "hr-ledger-health-row");
  await page.context().close();
});

// Mwangi joined this month and has taken no leave: HR without the sensitive grant opens his
// balances and ledger and reads that nothing is recorded yet, not an empty box or a failure.
test("HR without the sensitive grant reads the ledger of someone with no leave as nothing recorded yet", async () => {
  const owner = "baraka.owner@example.com";
  const hr = "neema.hr@example.com";
  const name = "Duka la Mwanzo";
  fake.addUser({ email: owner, twoFactor: true });
  fake.addUser({ email: hr, name: "Neema Chepkoech" });
  const book = fake.addBook({ owner, name, members: [{ email: hr, role: "staff", perms: ["people.view", "hr.view", "hr.edit"] }] });
  await setUpCloudBook(fake, book, { owner, name });
  for (const module of ["hr", "leave"]) await ok(book, owner, "setModuleEnabled", [module, true]);
  const mwangi = await hirer(ok, book, owner, name)("Mwangi Kariuki", { startDate: "2026-05-18" });
  assert.deepEqual(await ok(book, hr, "leaveLedger", [{ employeeId: mwangi }]), []);

  const page = await opener(harness, fake, book, name)(hr, `/people/leave?tab=balances&employee=${mwangi}`, "Leave", DESKTOP);
  await page.getByText("Leave ledger", { exact: true }).waitFor({ timeout: 30_000 });
  await page.getByText("Nothing recorded yet").waitFor({ timeout: 30_000 });
  await page.getByRole("cell", { name: "Annual leave" }).waitFor();
  // The health pool is kept back from this reader here too.
  assert.doesNotMatch(await page.locator("body").innerText(), /Sick|Maternity/i);
  await both(page, "hr-ledger-empty");
  await page.context().close();
});

test("a Viewer reads that an exit, an overtime claim and an invitation happened, not their sums, address or names", async () => {
  const owner = "amani.owner@example.com";
  const viewer = "zawadi@example.com";
  const name = "Duka la Faragha";
  const home = "faraji.home@mail.example";
  fake.addUser({ email: owner, twoFactor: true });
  fake.addUser({ email: viewer, name: "Zawadi Mwangi" });
  const book = fake.addBook({ owner, name, members: [{ email: viewer, role: "Viewer", perms: VIEWER_GRANTS }] });
  await setUpCloudBook(fake, book, { owner, name });
  for (const module of ["hr", "payroll", "final_dues", "approvals", "attendance"]) await ok(book, owner, "setModuleEnabled", [module, true]);
  const hire = hirer(ok, book, owner, name);
  const openAs = opener(harness, fake, book, name);
  const kamau = await hire("Kamau Njoroge", { basicPay: 5_000_000 });
  const faraji = await hire("Faraji Kiprono");

  const exit = await ok(book, owner, "startExit", [{ employeeId: kamau, reason: "resignation", noticeGivenOn: "2026-05-04", lastDay: "2026-06-03", noticeMode: "worked", procedure, payee: null, overrides: [] }]);
  await ok(book, owner, "submitExit", [{ id: exit.id, note: "Handover agreed with Kamau" }]);
  const claim = await ok(book, owner, "submitOvertime", [{ employeeId: faraji, date: "2026-05-18", hoursMilli: 3000, class: "weekday", note: "Stock count" }]);
  assert.ok(claim.warnings.some((warning) => /Faraji Kiprono is not marked as eligible/.test(warning.text)), JSON.stringify(claim.warnings));
  await ok(book, owner, "inviteEmployee", [{ employeeId: faraji, email: home }]);

  // The owner's log says it all: whose exit, his dues, the address.
  const ownerRows = (await ok(book, owner, "auditLog", [{ limit: 100 }])).rows;
  const said = (action) => ownerRows.find((logged) => logged.action === action)?.detail;
  assert.equal(said("hr.exit.started").employeeId, kamau);
  assert.equal(said("hr.employee.invited").email, home);
  assert.equal(said("hr.overtime.submitted").hoursMilli, 3000);
  const approvals = ownerRows.filter((logged) => logged.action.startsWith("approval.") && logged.detail.docKind === "exit");
  assert.ok(approvals.length > 0 && approvals.every((logged) => logged.detail.amount > 0), JSON.stringify(approvals));

  // The Viewer's: every event listed; of the exit, the claim, the invitation and their
  // approvals only who did it and how an approval stands (a hire is the directory's).
  const viewerRows = (await ok(book, viewer, "auditLog", [{ limit: 100 }])).rows;
  assert.deepEqual(
    viewerRows.map((logged) => logged.action),
    ownerRows.map((logged) => logged.action),
  );
  const told = new Set(["actor", "status", "step", "autoApproved"]);
  for (const logged of viewerRows.filter((row) => /^(hr\.exit\.|hr\.overtime\.|hr\.employee\.invite|approval\.)/.test(row.action))) {
    const keys = Object.keys(logged.detail ?? {});
    assert.deepEqual(
      keys.filter((key) => !told.has(key)),
      [],
      `${logged.action}: ${JSON.stringify(logged.detail)}`,
    );
  }
  const log = await openAs(viewer, "/settings/audit", "Audit log", DESKTOP);
  for (const action of ["hr.exit.started", "hr.exit.submitted", "hr.overtime.submitted", "hr.employee.invited"]) {
    await log.locator(`[data-action="${action}"]`).first().waitFor({ timeout: 30_000 });
  }
  const shown = await log.locator("main").innerText();
  assert.doesNotMatch(shown, /KSh|faraji\.home|Kamau|Faraji|eligible|Handover/i, shown);
  for (const id of [kamau, faraji, exit.id, claim.id]) assert.ok(!shown.includes(id), id);
  await both(log, "viewer-audit-exit-overtime-invite");
  await log.context().close();

  // The owner's screen prints what the Viewer's leaves out.
  const ownerLog = await openAs(owner, "/settings/audit", "Audit log", DESKTOP);
  await ownerLog.locator('[data-action="hr.employee.invited"]').getByText(home).waitFor({ timeout: 30_000 });
  await both(ownerLog, "owner-audit-exit-overtime-invite");
  assert.deepEqual(ownerLog.problems.filter((problem) => !/status of 404/.test(problem)), []);
});
