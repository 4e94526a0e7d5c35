// The owner's "Needs you today" and "Across the business" in Chromium through the real
// engine, on a fixed day (14 May 2026, a Thursday in Nairobi): an empty book with
// nothing waiting; a full one with a bill to approve, May's payroll to approve, a
// claim to pay, purchases to order, a stock request to issue, a transfer to receive,
// stock low and oversold, rent over its budget, the VAT return due and two offline
// changes that clashed, one dismissed from the home; the people and budget tabs; and a
// read that fails, which hides its row and leaves the rest. Screenshots go to
// build/web-screenshots/home-queue-*.png.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { test } from "node:test";
import { harnessForFile, pageOnSetUpBook, screenshots } from "./helpers.mjs";
import { seedEmployees } from "./payroll-seeds.mjs";

const shot = screenshots("home-queue");
const harness = await harnessForFile({ clock: "2026-05-14T07:00:00Z" });
const TODAY = "2026-05-14";
const VIEWPORT = { width: 1360, height: 1000 };

// Clashed changes as the apply driver and the claim ruling write them on this device.
function seedClashes(businessId, rows) {
  const script = `
import json, sqlite3, sys
db = sqlite3.connect(sys.argv[1], timeout=10)
for row in json.loads(sys.argv[2]):
    db.execute("INSERT INTO sync_conflicts(id,at,kind,doc,action,winner,detail_json) VALUES(?,?,?,?,?,?,?)", (row["id"], row["at"], row["kind"], row["doc"], "edit", None, json.dumps(row["detail"])))
db.commit()
`;
  execFileSync("python3", ["-c", script, harness.books.bookPath(businessId), JSON.stringify(rows)]);
}

function breakTable(businessId, table) {
  execFileSync("python3", ["-c", "import sqlite3, sys\ndb = sqlite3.connect(sys.argv[1], timeout=10)\ndb.execute(f'ALTER TABLE {sys.argv[2]} RENAME TO broken_' + sys.argv[2])\ndb.commit()", harness.books.bookPath(businessId), table]);
}

const needs = (page) => page.locator('[data-tile="needs"]');

async function fullBook(call, businessId) {
  await call("setModuleEnabled", ["leave", false]);
  for (const module of ["approvals", "purchases", "purchase_orders", "requests", "stock", "locations", "budgets", "payroll"]) await call("setModuleEnabled", [module, true]);
  await call("setBusinessProfile", [{ vatRegistered: true, taxId: "P051234567X" }]);
  const accounts = await call("listAccounts");
  const role = (name) => accounts.find((account) => account.role === name).id;
  const rent = accounts.find((account) => account.type === "expense" && /rent/i.test(account.name)).id;
  const income = accounts.find((account) => account.type === "income").id;
  await call("recordMoney", [{ direction: "in", amount: 9_000_000, moneyAccountId: role("bank"), categoryAccountId: income, date: "2026-05-02", memo: "Sales" }]);
  await call("recordMoney", [{ direction: "out", amount: 6_500_000, moneyAccountId: role("bank"), categoryAccountId: rent, date: "2026-05-03", memo: "Shop rent" }]);

  // A bill the owner's rule holds.
  await call("saveApprovalPolicy", [{ docKind: "bill", minAmount: 0, steps: [{ kind: "role", id: "Owner" }] }]);
  const supplier = await call("upsertContact", [{ name: "Mombasa Hardware", kind: "supplier" }]);
  const bill = await call("createBill", [{ contactId: supplier.id, issueDate: TODAY, dueDate: "2026-06-14", lines: [{ accountId: rent, description: "Shelving", quantity: 1, unitPrice: 2_500_000, taxClass: "exempt", taxRateBps: 0 }] }]);
  await call("issueBill", [bill.id]);

  // May's run, drafted and waiting to be approved.
  seedEmployees(harness, businessId, [["emp-achieng", "Achieng Otieno", 5_000_000, "A123456789B"]]);
  await call("createPayrollRun", [{ period: "2026-05", frequency: "monthly", payDate: "2026-05-28", kind: "regular" }]);

  // Stock: one item low, one sold past what was on hand, and a transfer on its way.
  const main = await call("saveDimension", [{ kind: "branch", code: "MAIN", name: "Main store", isDefault: true }]);
  const west = await call("saveDimension", [{ kind: "branch", code: "WEST", name: "Westlands shop" }]);
  const rice = await call("saveStockItem", [{ name: "Rice", unit: "kg", trackQuantity: true, cost: 12_000, openingQuantity: 50, locationId: main.id, date: "2026-05-01" }]);
  await call("saveStockItem", [{ name: "Sugar", unit: "kg", trackQuantity: true, cost: 15_000, reorderLevel: 10, openingQuantity: 3, locationId: main.id, date: "2026-05-01" }]);
  const transfer = await call("saveStockTransfer", [{ id: "t-west", fromLocationId: main.id, toLocationId: west.id, lines: [{ itemId: rice.id, quantity: 5 }] }]);
  await call("sendStockTransfer", [{ transferId: transfer.id, eventId: "e-send", date: TODAY }]);

  // Requests: two purchases approved, a stock request to issue, a claim fulfilled and unpaid.
  const request = async (input) => {
    const saved = await call("saveRequest", [{ employeeId: "emp-achieng", ...input }]);
    await call("submitRequest", [saved.id]);
    return saved;
  };
  await request({ kind: "purchase", lines: [{ description: "Receipt printer", quantity: 1, estimatedCost: 1_800_000 }], amount: 0 });
  await request({ kind: "purchase", lines: [{ description: "Till rolls", quantity: 10, estimatedCost: 4_500 }], amount: 0 });
  await request({ kind: "stock", lines: [{ itemId: rice.id, description: "Rice", quantity: 2, estimatedCost: 12_000 }], amount: 0 });
  const claim = await request({ kind: "expense", lines: [], amount: 30_000, categoryAccountId: rent, note: "Matatu to the wholesaler" });
  await call("fulfilRequest", [{ requestId: claim.id, date: TODAY }]);

  // This year's approved budget: rent planned at 50,000 for May, of which the days to the 14th count so far.
  const budget = await call("createBudget", [{ name: "Shop plan", year: 2026 }]);
  await call("saveBudget", [{ id: budget.id, name: "Shop plan", status: "approved", lines: [{ accountId: rent, month: "2026-05", branch: null, amount: 5_000_000 }] }]);

  seedClashes(businessId, [
    { id: "c-renamed", at: "2026-05-13T09:00:00Z", kind: "renamed", doc: "contacts:c1", detail: { table: "contacts", from: "Mombasa", to: "Mombasa-1a2b3c4d" } },
    { id: "c-stale", at: "2026-05-13T10:00:00Z", kind: "stale", doc: "entry:e1", detail: { undone: [], docs: [] } },
  ]);
}

test("an empty book asks only for its turnover tax, and has no staff yet", async () => {
  const { page } = await pageOnSetUpBook(harness, "/", { name: "Duka Tupu", viewport: VIEWPORT });
  await page.locator('[data-lens="owner"] [data-tile="getStarted"]').waitFor({ timeout: 30_000 });
  // A book not registered for VAT owes turnover tax by the 20th: the queue's one row, and in what is coming up.
  await needs(page).getByText("Turnover tax due 20 May", { exact: true }).waitFor({ timeout: 20_000 });
  assert.equal(await needs(page).locator("li").count(), 1);
  await page.locator('[data-tile="comingUp"]').getByText("Turnover tax", { exact: true }).waitFor();
  const across = page.locator('[data-tile="across"]');
  await across.getByText("No staff yet.").waitFor();
  await across.getByRole("link", { name: "Add your team" }).waitFor();
  await shot(page, "empty");
});

test("the owner's queue lists what waits, from approvals to clashed changes, and dismisses a clash", async () => {
  const { page, call } = await pageOnSetUpBook(harness, "/", { name: "Duka la Kazi", viewport: VIEWPORT, prepare: fullBook });
  const card = needs(page);
  await card.getByText("2 offline changes clashed").waitFor({ timeout: 30_000 });
  await card.getByRole("button", { name: /^Show all \d+$/ }).click();
  for (const text of [
    "1 waiting for your approval",
    "May payroll is ready to approve",
    "1 expense claim to pay or add to payroll",
    "2 approved purchase requests to order",
    "1 request needs a next step",
    "1 stock transfer to receive",
    "1 item running low or out",
  ]) {
    await card.getByText(text, { exact: true }).waitFor({ timeout: 20_000 });
  }
  await card.getByText("VAT due 20 May", { exact: true }).waitFor({ timeout: 20_000 });
  // Rent's spending this year beside May's plan, as the engine reckons it.
  const [budget] = (await call("budgets")).filter((row) => row.status === "approved");
  const rent = (await call("budgetVsActual", [{ id: budget.id, from: "2026-01-01", to: TODAY, branch: null }])).find((row) => row.budget > 0);
  const percent = Math.round(((rent.actual - rent.budget) / rent.budget) * 100);
  await card.getByText(`${rent.name} is ${percent}% over budget`, { exact: true }).waitFor({ timeout: 20_000 });
  // The document waiting is named with its supplier, how long it waited and its amount.
  const approvals = card.locator("li").filter({ hasText: "1 waiting for your approval" });
  assert.match(await approvals.innerText(), /Mombasa Hardware[\s\S]*25,000[\s\S]*today/);
  // Each clashed change says what sync did, and can be dismissed here.
  const clashes = card.locator("li").filter({ hasText: "offline changes clashed" });
  await clashes.getByText("Contact: Renamed so that the records of two devices can both stay. “Mombasa” is now “Mombasa-1a2b3c4d”.").waitFor();
  await clashes.getByText("Money entry: Another device changed this first, so the change made here was undone.").waitFor();
  await shot(page, "full");
  await clashes.getByRole("button", { name: "Dismiss" }).first().click();
  await card.getByText("1 offline change clashed", { exact: true }).waitFor({ timeout: 20_000 });
  const left = await call("syncConflicts");
  assert.equal(left.length, 1);
  await shot(page, "dismissed");

  // Coming up dates the VAT return and May's payday.
  const coming = page.locator('[data-tile="comingUp"]');
  await coming.getByText("Payday · May").waitFor({ timeout: 20_000 });
  await coming.getByText(/^VAT/).first().waitFor();

  // Across the business: the branches, the people and the budget, the choice kept.
  const across = page.locator('[data-tile="across"]');
  await across.getByRole("tab", { name: "Budget" }).click();
  await across.getByText("1 line over budget").waitFor();
  const ksh = (minor) => `KSh ${(minor / 100).toLocaleString("en", { maximumFractionDigits: 2 })}`;
  await across.getByText(`${ksh(rent.actual)} of ${ksh(rent.budget)}`).waitFor();
  await across.getByText(`+${percent}%`).waitFor();
  await shot(page, "across-budget");
  await across.getByRole("tab", { name: "People" }).click();
  await across.getByText("1 staff").waitFor();
  await across.getByText("Payday 28 May").waitFor();
  await shot(page, "across-people");
  await page.reload();
  await page.locator('[data-tile="across"]').getByRole("tab", { name: "People", selected: true }).waitFor({ timeout: 30_000 });

  await page.setViewportSize({ width: 390, height: 844 });
  await needs(page).getByText("See all").waitFor({ timeout: 20_000 });
  await shot(page, "full-390");
});

test("a read that fails hides its own row and leaves the rest of the queue", async () => {
  const { page, businessId } = await pageOnSetUpBook(harness, "/", { name: "Duka la Hitilafu", viewport: VIEWPORT, prepare: fullBook });
  breakTable(businessId, "sync_conflicts");
  await page.reload();
  const card = needs(page);
  await card.getByText("1 waiting for your approval").waitFor({ timeout: 30_000 });
  assert.equal(await card.getByText(/offline changes? clashed/).count(), 0);
  await shot(page, "failed-read");
});
