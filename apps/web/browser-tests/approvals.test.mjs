// The approval rules and the approvals inbox in Chromium through the real engine: an
// empty book, a rule set through its dialog, bills that rule holds approved with a note
// and rejected with a reason, a credit note held and withdrawn by the person who asked,
// a member without the right to approve refused, and both pages 390 px wide.
// Screenshots go to build/web-screenshots/approvals-*.png.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { REPO_ROOT } from "../../../tools/web-harness/paths.mjs";
import { engineCall, harnessForFile, screenshots, setUpDeviceBook } from "./helpers.mjs";

const harness = await harnessForFile();
const shot = screenshots("approvals");
// The staff request screens call methods the engine serves only once the catalogue says so.
const CATALOGUE = readFileSync(path.join(REPO_ROOT, "apps", "web", "src", "engine", "catalogue.generated.ts"), "utf8");
const served = (method) => new RegExp(`"${method}": \\{[^}]*served: true`).test(CATALOGUE);
const TODAY = new Date(Date.now() + 3 * 3_600_000).toISOString().slice(0, 10);

async function openBook(name) {
  const { page, businessId } = await setUpDeviceBook(harness, name, `${TODAY.slice(0, 4)}-01-01`);
  const engine = (method, args = []) => engineCall(harness, businessId, method, args);
  // Leave off first: with leave on, switching a module on seeds the leave types
  // and their default approval rules, and these books are about bills.
  await engine("setModuleEnabled", ["leave", false]);
  for (const module of ["approvals", "purchases", "purchase_orders", "sales", "requests"]) await engine("setModuleEnabled", [module, true]);
  const go = async (pathname, heading) => {
    await page.goto(`${new URL(page.url()).origin}${pathname}`, { waitUntil: "load" });
    await page.getByRole("heading", { level: 1, name: heading }).waitFor({ timeout: 20_000 });
  };
  return { page, businessId, engine, go };
}

const dialog = (page) => page.getByRole("dialog");

async function choose(page, name, option) {
  await dialog(page).getByRole("combobox", { name }).click();
  await page.getByRole("option", { name: option, exact: true }).click();
  await page.getByRole("listbox").waitFor({ state: "hidden" });
}

async function issuedBill(engine, supplier, unitPrice) {
  const accounts = await engine("listAccounts");
  const expense = accounts.find((each) => each.code === "6990").id;
  const contact = await engine("upsertContact", [{ name: supplier, kind: "supplier" }]);
  const bill = await engine("createBill", [
    { contactId: contact.id, issueDate: TODAY, dueDate: TODAY, lines: [{ accountId: expense, description: "Supplies", quantity: 1, unitPrice, taxClass: "exempt", taxRateBps: 0 }] },
  ]);
  return engine("issueBill", [bill.id]);
}

test("an empty book shows no rules and nothing waiting, and the home's \"Set rule\" opens a new rule", async () => {
  const { page, engine, go } = await openBook("Duka la Idhini");
  await go("/settings/approvals", "Approvals");
  await page.getByText("No approval rules yet").waitFor();
  await shot(page, "rules-empty");
  await go("/approvals", "Approvals");
  await page.getByText("Nothing waits for your approval.").waitFor();
  assert.equal(await page.locator('[data-slot="inbox-sent"]').count(), 0, "nothing was sent");
  await shot(page, "inbox-empty");
  // A business with a team gets the approval step among its first steps.
  await engine("setMeta", ["setup.profile", JSON.stringify({ size: "small" })]);
  const home = () => page.goto(`${new URL(page.url()).origin}/`, { waitUntil: "load" });
  await home();
  await page.getByText("Set an approval rule").waitFor({ timeout: 20_000 });
  await shot(page, "home-step");
  await page.getByRole("button", { name: "Set rule" }).click();
  await dialog(page).getByRole("heading", { name: "New approval rule" }).waitFor({ timeout: 20_000 });
  await page.waitForURL((url) => url.pathname === "/settings/approvals" && !url.search.includes("add"));
  await dialog(page).getByRole("button", { name: "Add rule" }).click();
  await dialog(page).waitFor({ state: "hidden" });
  await home();
  // The step is done once a rule is switched on.
  await page.getByText("1 of 2 done").waitFor({ timeout: 20_000 });
  await page.getByRole("button", { name: "Set rule" }).waitFor({ state: "detached" });
});

test("a rule set in its dialog holds bills over its amount; one is approved with a note, one rejected with a reason", async () => {
  const { page, engine, go } = await openBook("Duka la Bili");
  await go("/settings/approvals", "Approvals");
  await page.getByRole("button", { name: "Add rule" }).click();
  await dialog(page).getByRole("heading", { name: "New approval rule" }).waitFor();
  await choose(page, "Documents", "Bills");
  await dialog(page).getByLabel("Over (KES)").fill("10,000");
  await choose(page, "Role for step 1", "Owner");
  // The engine words the rule as it stands.
  await dialog(page).locator('[data-slot="policy-preview"]').getByText("Bills over KES 10,000 need approval from the Owner.").waitFor();
  // A second step, then taken away again: at most three, at least one.
  await dialog(page).getByRole("button", { name: "Add a step" }).click();
  await choose(page, "Who approves step 2", "The requester's manager");
  await dialog(page).locator('[data-slot="policy-preview"]').getByText("Bills over KES 10,000 need approval from the Owner, then the manager.").waitFor();
  await dialog(page).getByRole("button", { name: "Add a step" }).click();
  assert.equal(await dialog(page).getByRole("button", { name: "Add a step" }).count(), 0, "three steps at most");
  await dialog(page).getByRole("button", { name: "Remove step 3" }).click();
  await dialog(page).getByRole("button", { name: "Remove step 2" }).click();
  assert.equal(await dialog(page).getByRole("button", { name: "Remove step 1" }).count(), 0, "one step stays");
  await shot(page, "rule-dialog");
  // An amount that does not read is held on the form; the dialog keeps what was typed.
  await dialog(page).getByLabel("Over (KES)").fill("ten");
  await dialog(page).getByRole("button", { name: "Add rule" }).click();
  await dialog(page).getByText("Enter the amount as a number, like 50,000.").waitFor();
  assert.equal(await dialog(page).locator('[data-slot="policy-preview"]').count(), 0, "no sentence for a rule that does not read");
  await dialog(page).getByLabel("Over (KES)").fill("10,000");
  // A one-person book must let its owner approve: the engine's refusal stays on the form.
  await dialog(page).getByRole("switch", { name: "The person who made a document may approve it" }).click();
  await dialog(page).getByRole("button", { name: "Add rule" }).click();
  await dialog(page).getByText("A one-person business can't approve its own documents with self-approval off. Keep it on until your team joins.").waitFor();
  await shot(page, "rule-refused");
  assert.deepEqual(await engine("listApprovalPolicies"), [], "nothing was saved");
  await dialog(page).getByRole("switch", { name: "The person who made a document may approve it" }).click();
  await dialog(page).getByRole("button", { name: "Add rule" }).click();
  await dialog(page).waitFor({ state: "hidden" });
  await page.getByText("Bills over KES 10,000 need approval from the Owner.").waitFor();
  const [policy] = await engine("listApprovalPolicies");
  assert.deepEqual([policy.docKind, policy.minAmount, policy.steps, policy.allowSelf, policy.active], ["bill", 1_000_000, [{ kind: "role", id: "Owner" }], true, true]);
  await shot(page, "rules");

  // Under the amount a bill is recorded at once; over it, it waits.
  assert.equal((await issuedBill(engine, "Small Supplies", 500_000)).status, "open");
  const big = await issuedBill(engine, "Mombasa Hardware", 2_500_000);
  const other = await issuedBill(engine, "Kisumu Timber", 1_800_000);
  assert.equal(big.status, "pending_approval");
  await go("/approvals", "Approvals");
  const bigRow = page.getByRole("listitem", { name: `Bill ${big.number}` });
  await bigRow.waitFor();
  assert.match(await bigRow.innerText(), /Mombasa Hardware/);
  assert.match(await bigRow.innerText(), /25,000/);
  assert.equal(await page.locator('[data-slot="inbox-row"]').count(), 2, "the small bill never waited");
  // While something waits, the navigation leads to the inbox with its count.
  await page.getByRole("link", { name: /^Approvals.*2/ }).waitFor();
  await shot(page, "inbox");

  await bigRow.getByRole("button", { name: "Approve" }).click();
  await dialog(page).getByLabel("Note (optional)").fill("Checked against the delivery note");
  await dialog(page).getByRole("button", { name: "Approve" }).click();
  await bigRow.waitFor({ state: "detached" });
  assert.equal((await engine("getBill", [big.id])).status, "open", "approved, the bill is recorded");

  // A rejection needs a reason; the reason is in the document's history.
  const otherRow = page.getByRole("listitem", { name: `Bill ${other.number}` });
  await otherRow.getByRole("button", { name: "Reject" }).click();
  await dialog(page).getByRole("button", { name: "Reject" }).click();
  await dialog(page).getByText("Add a reason for rejecting this document").waitFor();
  await shot(page, "reject-needs-reason");
  await dialog(page).getByLabel("Reason").fill("Price is above the quote");
  await dialog(page).getByRole("button", { name: "Reject" }).click();
  await otherRow.waitFor({ state: "detached" });
  await page.getByText("Nothing waits for your approval.").waitFor();
  const history = await engine("approvalHistory", ["bill", other.id]);
  assert.deepEqual(
    history.map((row) => [row.status, row.step, row.note]),
    [["rejected", 1, "Price is above the quote"]],
  );
  const approvedHistory = await engine("approvalHistory", ["bill", big.id]);
  assert.equal(approvedHistory[0].note, "Checked against the delivery note");
});

test("a held credit note is sent by its requester, shows its history and is withdrawn; a member without the right is refused", async () => {
  const { page, businessId, engine, go } = await openBook("Duka la Mauzo");
  await engine("saveApprovalPolicy", [{ docKind: "credit_note", minAmount: 100_000, steps: [{ kind: "role", id: "Owner" }, { kind: "role", id: "Accountant" }] }]);
  const invoice = await engine("createInvoice", [
    { customerName: "Wanjiru Kamau", issueDate: TODAY, dueDate: TODAY, lines: [{ description: "Maize flour", quantity: 4, unitPrice: 250_000, taxRateBps: 0 }] },
  ]);
  const note = (unitPrice) => ({ invoiceId: invoice.id, date: TODAY, reason: "Returned", lines: [{ invoiceLine: 0, description: "Maize flour", quantity: 1, unitPrice, taxRateBps: 0 }] });
  const held = await engine("issueCreditNote", [note(250_000)]);
  const [request] = await engine("listCreditNoteRequests");
  assert.ok(request, `the credit note is held: ${JSON.stringify(held)}`);

  // Step 1 of 2 waits for the Owner; a member without the approving right is refused.
  const clerk = { id: "m-clerk", name: "Juma", role: "Sales", permissions: ["sales.view", "sales.edit"] };
  const refused = await harness.books.request(businessId, "decideApproval", ["credit_note", request.id, true, null], clerk);
  assert.equal(refused.code, "APPROVAL_FORBIDDEN", JSON.stringify(refused));
  const rows = await harness.books.request(businessId, "approvalInboxRows", [null], clerk);
  assert.equal(rows.code, "APPROVAL_FORBIDDEN");
  assert.equal((await engine("approvalState", ["credit_note", request.id])).status, "pending_approval", "the refusal changed nothing");

  await go("/approvals", "Approvals");
  const waiting = page.locator('[data-slot="inbox-waiting"]').getByRole("listitem", { name: `Credit note for ${invoice.number}` });
  await waiting.waitFor();
  assert.match(await waiting.innerText(), /Step 1 of 2/);
  assert.match(await waiting.innerText(), /Wanjiru Kamau/);
  const sent = page.locator('[data-slot="inbox-sent"]').getByRole("listitem", { name: `Credit note for ${invoice.number}` });
  await sent.waitFor();
  assert.match(await sent.innerText(), /Waiting for approval/);

  // The device's owner may clear both steps of a rule that lets the maker approve, but
  // the second only with a note; the dialog stays open with the engine's reason.
  await waiting.getByRole("button", { name: "Approve" }).click();
  await dialog(page).getByRole("button", { name: "Approve" }).click();
  await waiting.getByText("Step 2 of 2").waitFor();
  await waiting.getByRole("button", { name: "Approve" }).click();
  await dialog(page).getByRole("button", { name: "Approve" }).click();
  await page.getByText("Add a note because you are approving more than one step").first().waitFor();
  assert.equal(await dialog(page).count(), 1, "the dialog waits for the note");
  await shot(page, "second-step-note");
  await dialog(page).getByRole("button", { name: "Go back" }).click();
  await dialog(page).waitFor({ state: "hidden" });
  await sent.getByRole("button", { name: "History" }).click();
  await sent.locator('[data-slot="approval-history"]').getByText("Approved at step 1 by Owner").waitFor();
  await shot(page, "sent-history");

  await sent.getByRole("button", { name: "Withdraw" }).click();
  await dialog(page).getByLabel("Reason (optional)").fill("Customer kept the goods");
  await dialog(page).getByRole("button", { name: "Withdraw" }).click();
  await page.locator('[data-slot="inbox-sent"]').waitFor({ state: "detached" });
  assert.deepEqual(await engine("listCreditNoteRequests"), []);
  assert.equal((await engine("approvalState", ["credit_note", request.id])).status, "withdrawn");
});

test("both pages 390 px wide", async () => {
  const { page, engine, go } = await openBook("Duka Dogo");
  await page.setViewportSize({ width: 390, height: 844 });
  await engine("saveApprovalPolicy", [{ docKind: "bill", minAmount: 0, steps: [{ kind: "role", id: "Owner" }] }]);
  await engine("saveApprovalPolicy", [{ docKind: "journal", minAmount: 5_000_000, branchId: undefined, steps: [{ kind: "manager" }, { kind: "hr_group" }] }]);
  const bill = await issuedBill(engine, "Nakuru Motor Spares Limited", 1_234_500);
  await go("/settings/approvals", "Approvals");
  await page.getByText("Journals over KES 50,000 need approval from the manager, then HR.").waitFor();
  await shot(page, "rules-390");
  // Switching a rule off keeps it listed, marked off; switching it on again restores it.
  await page.getByRole("button", { name: /^Actions for Journals/ }).click();
  await page.getByRole("menuitem", { name: "Switch off" }).click();
  await dialog(page).getByRole("button", { name: "Switch off" }).click();
  await page.locator('[data-slot="approval-policy"][data-active="false"]').getByText("Off").waitFor();
  assert.equal((await engine("listApprovalPolicies")).find((each) => each.docKind === "journal").active, false);
  await page.getByRole("button", { name: /^Actions for Journals/ }).click();
  await page.getByRole("menuitem", { name: "Switch on" }).click();
  await page.locator('[data-slot="approval-policy"][data-active="false"]').waitFor({ state: "detached" });
  // Changing a rule keeps its id: the dialog opens with what it holds.
  await page.getByRole("button", { name: /^Actions for Bills/ }).click();
  await page.getByRole("menuitem", { name: "Change" }).click();
  await dialog(page).getByRole("heading", { name: "Change approval rule" }).waitFor();
  assert.equal(await dialog(page).getByLabel("Over (KES)").inputValue(), "");
  await dialog(page).getByLabel("Over (KES)").fill("5,000");
  await dialog(page).locator('[data-slot="policy-preview"]').getByText("Bills over KES 5,000 need approval from the Owner.").waitFor();
  await shot(page, "rule-dialog-390");
  await dialog(page).getByRole("button", { name: "Save" }).click();
  await dialog(page).waitFor({ state: "hidden" });
  await page.getByText("Bills over KES 5,000 need approval from the Owner.").waitFor();
  const bills = (await engine("listApprovalPolicies")).filter((each) => each.docKind === "bill");
  assert.deepEqual(bills.map((each) => each.minAmount), [500_000], "the same rule, changed");

  // A journal above the rule's amount is held, and listed as sent by its maker.
  const accounts = await engine("listAccounts");
  const code = (wanted) => accounts.find((each) => each.code === wanted).id;
  const held = await engine("postEntry", [{ date: TODAY, memo: "Accrued rent", source: "manual", lines: [{ accountId: code("6000"), amount: 6_000_000 }, { accountId: code("1020"), amount: -6_000_000 }] }]);
  assert.equal((await engine("approvalState", ["journal", held.id])).status, "pending_approval", JSON.stringify(held));
  await go("/approvals", "Approvals");
  await page.getByRole("listitem", { name: `Bill ${bill.number}` }).waitFor();
  const journal = page.locator('[data-slot="inbox-sent"]').getByRole("listitem", { name: "Journal Accrued rent" });
  await journal.waitFor();
  assert.match(await journal.innerText(), /60,000/);
  await shot(page, "inbox-390");
  const width = await page.evaluate(() => globalThis.document.documentElement.scrollWidth);
  assert.ok(width <= 390, `no sideways scroll (${width}px)`);
});

test("with their feature off, requests made before still read but no new one is asked", { skip: !served("listRequests") }, async () => {
  const { page, engine, go } = await openBook("Duka la Maombi");
  await engine("setModuleEnabled", ["requests", false]);
  await go("/requests", "Requests");
  await page.getByText("No requests yet").waitFor();
  // Nothing new is offered once the switches are read.
  await page.getByRole("link", { name: "New request" }).waitFor({ state: "detached" });
  await go("/requests/new?kind=expense", "New request");
  await page.getByText("Staff requests are switched off. Switch them on in Settings → Features.").waitFor();
  await shot(page, "requests-off");
});

test("a purchase request made in its form waits for approval, is approved in the inbox and fulfilled", { skip: !served("saveRequest") }, async () => {
  const { page, engine, go } = await openBook("Duka la Ununuzi");
  await engine("saveApprovalPolicy", [{ docKind: "request", minAmount: 0, steps: [{ kind: "role", id: "Owner" }] }]);
  await go("/requests", "Requests");
  await page.getByText("No requests yet").waitFor();
  await shot(page, "requests-empty");
  // The engine's refusal stays on the form: a stock request is for an employee.
  await go("/requests/new?kind=stock", "New request");
  await page.getByRole("button", { name: "Save draft" }).click();
  await page.getByText("Choose an employee.").waitFor();
  await shot(page, "request-refused");
  assert.deepEqual(await engine("listRequests"), [], "nothing was saved");
  await go("/requests/new?kind=purchase", "New request");
  await page.getByRole("textbox", { name: "Description 1" }).fill("Printer paper");
  await page.getByRole("textbox", { name: "Quantity 1" }).fill("2");
  await page.getByRole("textbox", { name: "Cost each 1" }).fill("1,500");
  await shot(page, "request-new");
  await page.getByRole("button", { name: "Save and send for approval" }).click();
  await page.getByRole("heading", { level: 1, name: "Purchase request" }).waitFor({ timeout: 20_000 });
  await page.getByText("Waiting for approval").first().waitFor();
  await shot(page, "request-waiting");

  await go("/approvals", "Approvals");
  const row = page.getByRole("listitem", { name: "Purchase request" });
  await row.getByRole("button", { name: "Approve" }).click();
  await dialog(page).getByRole("button", { name: "Approve" }).click();
  await row.waitFor({ state: "detached" });

  await go("/requests", "Requests");
  await page.locator('[data-slot="request-row"]').first().click();
  await page.getByRole("heading", { level: 1, name: "Purchase request" }).waitFor();
  await page.getByRole("button", { name: "Fulfil" }).click();
  await dialog(page).getByRole("button", { name: "Fulfil" }).click();
  await page.locator('[data-slot="request-fulfilment"]').waitFor();
  await shot(page, "request-fulfilled");
  await page.getByText("Done today · Purchase order PO-0001").waitFor();
  const [request] = await engine("listRequests");
  assert.equal(request.status, "fulfilled");
  assert.equal(request.fulfilment.purchaseOrder.number, "PO-0001");
  // Undone, the order is cancelled and the request is approved again, to fulfil later.
  await page.getByRole("button", { name: "Undo fulfilment" }).click();
  // An undo needs its reason, asked before the engine is.
  await dialog(page).getByRole("button", { name: "Undo fulfilment" }).click();
  await dialog(page).getByText("Add a reason for undoing fulfilment").waitFor();
  await dialog(page).getByLabel("Reason").fill("Bought from the market instead");
  await dialog(page).getByRole("button", { name: "Undo fulfilment" }).click();
  await dialog(page).waitFor({ state: "hidden" });
  await page.getByRole("button", { name: "Fulfil", exact: true }).waitFor();
  assert.equal((await engine("getRequest", [request.id])).status, "approved");
  await page.setViewportSize({ width: 390, height: 844 });
  await shot(page, "request-390");
  await go("/requests", "Requests");
  await page.locator('[data-slot="request-row"]').getByText("Approved").waitFor();
  await shot(page, "requests-list-390");
});
