// A submitted exit whose final dues changed before its approval, in Chromium through the
// real engine, on Kenyan cloud books: Kamau's resignation is submitted with his dues
// frozen, then a raise back-dated into his final month is recorded; the exit waiting for
// approval says what the dues come to now beside those frozen, apart from the warnings
// reviewed at submission, and the approver's item says so until the approver, opening
// the exit from it, marks the change as seen. Otieno's exit is approved first and the
// raise arrives after: the approver's item names him and the change, and the exit to
// settle says it until the approver marks it as seen; settled on the approved figures, it
// goes on saying what is left to pay him apart. Pages at 1360 px; screenshots go to
// build/web-screenshots/people-exit-dues-*.png.
import assert from "node:assert/strict";
import { test } from "node:test";
import { harnessForFile, screenshots, setUpCloudBook } from "./helpers.mjs";
import { approveExitInInbox, cloudCaller, DESKTOP, hirer, opener, RESIGNATION_PROCEDURE as procedure, settleExitFromCard } from "./people-seeds.mjs";

const OWNER = "wanjiku@example.com";
const BOOK = "Duka la Kuondoka";
const shot = screenshots("people-exit-dues");
const harness = await harnessForFile({ webService: true, clock: "2026-06-25T07:00:00Z" });
const fake = harness.webService;
const ok = cloudCaller(fake);

test("a raise back-dated after submission shows on the exit before it is approved", async () => {
  fake.addUser({ email: OWNER, twoFactor: true });
  const book = fake.addBook({ owner: OWNER, name: BOOK });
  await setUpCloudBook(fake, book, { owner: OWNER, name: BOOK });
  for (const module of ["hr", "payroll", "final_dues", "approvals"]) await ok(book, OWNER, "setModuleEnabled", [module, true]);
  const kamau = await hirer(ok, book, OWNER, BOOK)("Kamau Njoroge");
  const exit = await ok(book, OWNER, "startExit", [{ employeeId: kamau, reason: "resignation", noticeGivenOn: "2026-06-01", lastDay: "2026-06-30", noticeMode: "worked", procedure, payee: null, overrides: [] }]);
  const submitted = await ok(book, OWNER, "submitExit", [{ id: exit.id, note: "Handover agreed" }]);
  assert.equal(submitted.status, "submitted");
  await ok(book, OWNER, "recordPayChange", [{ employeeId: kamau, effectiveDate: "2026-06-01", basicPay: 3_600_000, recurringItems: [], note: "June raise, agreed late" }]);

  const page = await opener(harness, fake, book, BOOK)(OWNER, "/people/exits", "Exits", DESKTOP);
  await page.getByText("Kamau Njoroge").first().click();
  const card = page.locator("[data-slot=exit]");
  const changed = card.locator("[data-slot=exit-dues-changed]");
  await changed.getByText("Changed since submission").waitFor({ timeout: 20_000 });
  const frozen = (submitted.dues.gross / 100).toLocaleString("en-US", { minimumFractionDigits: 2 });
  await changed.getByText(new RegExp(`not the ${frozen} frozen at submission`)).waitFor();
  await shot(page, "changed");

  // The approver's item names the change; from it the approver opens the exit, marks the
  // change as seen, and the item then says who saw it.
  await page.goto("/approvals");
  const item = page.getByRole("list", { name: "Waiting for you" }).getByRole("listitem", { name: /^Exit: Kamau Njoroge/ });
  await item.getByText(/dues changed since submission: now .+ gross, not /).waitFor({ timeout: 20_000 });
  await item.getByRole("link", { name: "Open the exit" }).click();
  await changed.getByRole("button", { name: "Mark as seen" }).click();
  await changed.getByText(/Seen by .+ on 25 Jun 2026\./).waitFor({ timeout: 20_000 });
  await page.goto("/approvals");
  await item.getByText(/dues changed since submission: now .+; seen by .+ on 25 Jun 2026/).waitFor({ timeout: 20_000 });
  await shot(page, "inbox-seen");
});

test("a raise back-dated after approval shows on the approver's item and on the exit to settle", async () => {
  const owner = "otieno.owner@example.com";
  fake.addUser({ email: owner, twoFactor: true });
  const name = "Duka la Baadaye";
  const book = fake.addBook({ owner, name });
  await setUpCloudBook(fake, book, { owner, name });
  for (const module of ["hr", "payroll", "final_dues", "approvals"]) await ok(book, owner, "setModuleEnabled", [module, true]);
  const otieno = await hirer(ok, book, owner, name)("Otieno Kariuki");
  const exit = await ok(book, owner, "startExit", [{ employeeId: otieno, reason: "resignation", noticeGivenOn: "2026-06-01", lastDay: "2026-06-30", noticeMode: "worked", procedure, payee: null, overrides: [] }]);
  const submitted = await ok(book, owner, "submitExit", [{ id: exit.id, note: "Handover agreed" }]);
  const page = await opener(harness, fake, book, name)(owner, "/approvals", "Approvals", DESKTOP);
  await approveExitInInbox(page, "Resignation letter on file");
  await ok(book, owner, "recordPayChange", [{ employeeId: otieno, effectiveDate: "2026-06-01", basicPay: 3_600_000, recurringItems: [], note: "June raise, agreed late" }]);

  // The approver's item, read as the approvals read it, names him and the change.
  const state = await ok(book, owner, "approvalState", ["exit", exit.id]);
  assert.equal(state.status, "approved");
  const frozen = (submitted.dues.gross / 100).toLocaleString("en-US", { minimumFractionDigits: 2 });
  await page.goto("/people/exits");
  await page.getByRole("heading", { level: 1, name: "Exits" }).waitFor({ timeout: 20_000 });
  await page.getByText("Otieno Kariuki").first().click();
  const card = page.locator("[data-slot=exit]");
  await card.getByText("Approved", { exact: true }).waitFor({ timeout: 20_000 });
  const changed = card.locator("[data-slot=exit-dues-changed]");
  await changed.getByText(new RegExp(`not the ${frozen} frozen at submission\\. Settling pays the approved figures`)).waitFor({ timeout: 20_000 });
  await card.getByRole("button", { name: "Settle through payroll" }).waitFor();
  await shot(page, "changed-after-approval");

  // The approver marks the change as seen: the warning says who saw it and when, and
  // stops asking; the approver's item says it too, and settling is still offered.
  await changed.getByRole("button", { name: "Mark as seen" }).click();
  await changed.getByText(/Seen by .+ on 25 Jun 2026\./).waitFor({ timeout: 20_000 });
  assert.equal(await changed.getByRole("button", { name: "Mark as seen" }).count(), 0);
  await card.getByRole("button", { name: "Settle through payroll" }).waitFor();
  const seen = await ok(book, owner, "getExit", [exit.id]);
  assert.equal(seen.duesChangeSeen.on, "2026-06-25");
  assert.ok(seen.duesChangeSeen.gross > submitted.dues.gross, "the figures seen are those of now");
  await shot(page, "changed-seen");

  // Settled on the approved figures, the exit goes on saying what is left to pay apart,
  // item by item: the raise's whole difference, nothing having moved of what the dues
  // recover, in the salary and the leave pay that follows it.
  const money = (cents) => (cents / 100).toLocaleString("en-US", { minimumFractionDigits: 2 });
  const items = /Salary: pay [\d,]+\.\d\d apart\.( Leave pay: pay [\d,]+\.\d\d apart\.)?/;
  await changed.getByText(new RegExp(`Settling pays the approved figures\\. ${items.source}`)).waitFor();
  const paidApart = [...(await changed.textContent()).matchAll(/: pay ([\d,]+)\.(\d\d) apart\./g)]
    .reduce((sum, [, units, cents]) => sum + Number(units.replaceAll(",", "")) * 100 + Number(cents), 0);
  assert.equal(paidApart, seen.duesChangeSeen.gross - submitted.dues.gross, "each item said by itself");
  await settleExitFromCard(page, "Otieno Kariuki", "Otieno Owner", { note: "Raise paid apart" });
  const left = `The final dues came to ${money(seen.duesChangeSeen.gross)} gross at settlement, not the ${frozen} frozen at submission\\. Settled on the approved figures\\. `;
  await changed.getByText(new RegExp(left + items.source)).waitFor({ timeout: 20_000 });
  assert.equal(await changed.getByRole("button", { name: "Mark as seen" }).count(), 0, "a settled exit asks no one to see it");
  await shot(page, "settled-left-apart");
});
