// Approvals on cloud books in Chromium, as a sales clerk whose ticket holds no right
// to approve: the engine refuses the clerk's decision, the page offers none and the
// navigation leads to no inbox, while the credit note the clerk sent waits under
// "Sent by you" and the clerk withdraws it; an approver kept to one branch decides
// that branch's bills from the inbox and never sees another's. Screenshots:
// approvals-team-*.png.
import assert from "node:assert/strict";
import { test } from "node:test";
import { harnessForFile, openCloudRecord, pageBeforeTheInterface, screenshots, setUpCloudBook } from "./helpers.mjs";

const OWNER = "wanjiku@example.com";
const CLERK = "juma@example.com";
const DAY = "2026-05-20";
const shot = screenshots("approvals-team");
const harness = await harnessForFile({ webService: true, clock: `${DAY}T07:00:00Z` });
const fake = harness.webService;

async function rpc(book, email, method, args) {
  const reply = await fake.request("POST", `/v1/books/${book.bookId}/rpc`, {
    headers: { authorization: `Bearer ${fake.ticket(book.bookId, email)}` },
    body: { method, args },
  });
  return { status: reply.status, body: JSON.parse(reply.body.toString() || "null") };
}

async function ok(book, email, method, args = []) {
  const reply = await rpc(book, email, method, args);
  assert.equal(reply.status, 200, `${method}: ${JSON.stringify(reply.body)}`);
  return reply.body?.result ?? reply.body;
}

test("a clerk without the right to approve is refused, is offered no decision, and withdraws what they sent", async () => {
  fake.addUser({ email: OWNER, twoFactor: true });
  fake.addUser({ email: CLERK, name: "Juma Mwangi" });
  const book = fake.addBook({
    owner: OWNER,
    name: "Duka la Timu",
    members: [{ email: CLERK, role: "custom", perms: ["sales.view", "sales.edit", "requests.create"] }],
  });
  await setUpCloudBook(fake, book, { owner: OWNER, name: "Duka la Timu" });
  for (const module of ["approvals", "sales"]) await ok(book, OWNER, "setModuleEnabled", [module, true]);
  await ok(book, OWNER, "saveApprovalPolicy", [{ docKind: "credit_note", minAmount: 0, steps: [{ kind: "role", id: "Owner" }] }]);
  const invoice = await ok(book, OWNER, "createInvoice", [
    { customerName: "Wanjiru Kamau", issueDate: DAY, dueDate: DAY, lines: [{ description: "Maize flour", quantity: 4, unitPrice: 250_000, taxRateBps: 0 }] },
  ]);
  await ok(book, CLERK, "issueCreditNote", [{ invoiceId: invoice.id, date: DAY, reason: "Returned", lines: [{ invoiceLine: 0, description: "Maize flour", quantity: 1, unitPrice: 250_000, taxRateBps: 0 }] }]);
  const [held] = await ok(book, OWNER, "listCreditNoteRequests");
  assert.ok(held, "the clerk's credit note is held");

  // The books refuse the clerk's decision and change nothing.
  const refused = await rpc(book, CLERK, "decideApproval", ["credit_note", held.id, true, null]);
  assert.deepEqual([refused.status, refused.body?.error?.code], [403, "NO_PERMISSION"], JSON.stringify(refused));
  assert.equal((await ok(book, OWNER, "approvalState", ["credit_note", held.id])).status, "pending_approval");

  harness.host.auth.token = fake.signIn(CLERK).token;
  const page = await pageBeforeTheInterface(harness);
  await openCloudRecord(page, { id: book.bookId, bookId: book.bookId, serverUrl: fake.origin, name: "Duka la Timu" });
  await page.goto("/approvals");
  await page.getByRole("heading", { level: 1, name: "Approvals" }).waitFor({ timeout: 30_000 });
  const sent = page.locator('[data-slot="inbox-sent"]').getByRole("listitem", { name: `Credit note for ${invoice.number}` });
  await sent.waitFor({ timeout: 20_000 });
  assert.equal(await page.locator('[data-slot="inbox-waiting"]').count(), 0, "no decisions are offered without the right");
  assert.equal(await page.getByRole("button", { name: "Approve" }).count(), 0);
  assert.equal(await page.getByRole("link", { name: /^Approvals/ }).count(), 0, "the navigation leads to no inbox");
  await shot(page, "1-clerk");

  await sent.getByRole("button", { name: "Withdraw" }).click();
  await page.getByRole("dialog").getByRole("button", { name: "Withdraw" }).click();
  await page.getByText("Nothing you sent waits for approval.").waitFor({ timeout: 20_000 });
  assert.equal((await ok(book, OWNER, "approvalState", ["credit_note", held.id])).status, "withdrawn");
  await page.setViewportSize({ width: 390, height: 844 });
  await shot(page, "2-clerk-narrow");
});

test("an approver kept to one branch sees and decides only that branch's bills", async () => {
  const approver = "akinyi@example.com";
  fake.addUser({ email: approver, name: "Akinyi Otieno" });
  const book = fake.addBook({
    owner: OWNER,
    name: "Duka la Matawi",
    members: [{ email: approver, role: "custom", perms: ["approvals.approve", "purchases.view"] }],
  });
  await setUpCloudBook(fake, book, { owner: OWNER, name: "Duka la Matawi" });
  for (const module of ["approvals", "dimensions"]) await ok(book, OWNER, "setModuleEnabled", [module, true]);
  const branch = async (code, name) => (await ok(book, OWNER, "saveDimension", [{ kind: "branch", code, name }])).id;
  const nairobi = await branch("NBO", "Nairobi");
  const mombasa = await branch("MSA", "Mombasa");
  await ok(book, OWNER, "saveApprovalPolicy", [{ docKind: "bill", minAmount: 0, steps: [{ kind: "role", id: "custom" }] }]);
  const expense = (await ok(book, OWNER, "listAccounts")).find((each) => each.code === "6990").id;
  const supplier = await ok(book, OWNER, "upsertContact", [{ name: "Pwani Supplies", kind: "supplier" }]);
  const bill = async (branchId, unitPrice) => {
    const draft = await ok(book, OWNER, "createBill", [
      { contactId: supplier.id, issueDate: DAY, dueDate: DAY, dims: { branchId }, lines: [{ accountId: expense, description: "Supplies", quantity: 1, unitPrice, taxClass: "exempt", taxRateBps: 0 }] },
    ]);
    return ok(book, OWNER, "issueBill", [draft.id, null]);
  };
  const here = await bill(nairobi, 1_200_00);
  const there = await bill(mombasa, 3_400_00);
  book.members.find((member) => member.role === "custom").branchIds = [nairobi];

  const refused = await rpc(book, approver, "decideApproval", ["bill", there.id, true, null]);
  assert.equal(refused.body?.error?.code, "BRANCH_FORBIDDEN", JSON.stringify(refused));

  harness.host.auth.token = fake.signIn(approver).token;
  const page = await pageBeforeTheInterface(harness);
  await openCloudRecord(page, { id: book.bookId, bookId: book.bookId, serverUrl: fake.origin, name: "Duka la Matawi" });
  await page.goto("/approvals");
  await page.getByRole("heading", { level: 1, name: "Approvals" }).waitFor({ timeout: 30_000 });
  const waiting = page.locator('[data-slot="inbox-waiting"]');
  const row = waiting.getByRole("listitem", { name: `Bill ${here.number}` });
  await row.waitFor({ timeout: 20_000 });
  assert.equal(await waiting.getByRole("listitem").count(), 1, "the other branch's bill is not offered");
  await shot(page, "3-branch-approver");
  await row.getByRole("button", { name: "Approve" }).click();
  await page.getByRole("dialog").getByRole("button", { name: "Approve" }).click();
  await page.getByText("Nothing waits for your approval.").waitFor({ timeout: 20_000 });
  assert.equal((await ok(book, OWNER, "approvalState", ["bill", here.id])).status, "approved");
  assert.equal((await ok(book, OWNER, "approvalState", ["bill", there.id])).status, "pending_approval");
  await shot(page, "4-branch-approver-done");
});
