// A storekeeper on cloud books in Chromium: the ticket's grants decide the home
// lens and what the menu offers, so a member who keeps stock but may not see
// reports lands on the stock card, and the reports stay out of reach.
import assert from "node:assert/strict";
import { test } from "node:test";
import { harnessForFile, openCloudRecord, pageBeforeTheInterface, screenshots, setUpCloudBook } from "./helpers.mjs";

const OWNER = "wanjiku@example.com";
const STOREKEEPER = "otieno@example.com";
const shot = screenshots("home-store-lens");
const harness = await harnessForFile({ webService: true, clock: "2026-05-20T07:00:00Z" });
const fake = harness.webService;

async function ownerCalls(book, method, args) {
  const reply = await fake.request("POST", `/v1/books/${book.bookId}/rpc`, {
    headers: { authorization: `Bearer ${fake.ticket(book.bookId, OWNER)}` },
    body: { method, args },
  });
  assert.equal(reply.status, 200, reply.body.toString());
}

test("a storekeeper's home shows the stock card and leaves the reports out", async () => {
  fake.addUser({ email: OWNER, twoFactor: true });
  fake.addUser({ email: STOREKEEPER, name: "Otieno Achieng" });
  const book = fake.addBook({
    owner: OWNER,
    name: "Duka la Wanjiku",
    members: [{ email: STOREKEEPER, role: "custom", perms: ["stock.view", "stock.edit", "requests.create"] }],
  });
  await setUpCloudBook(fake, book, { owner: OWNER, name: "Duka la Wanjiku" });
  await ownerCalls(book, "saveStockItem", [{ name: "Maize flour 2kg", openingQuantity: 3, cost: 18_000, reorderLevel: 10, date: "2026-05-20" }]);
  await ownerCalls(book, "saveStockItem", [{ name: "Cooking oil 1L", openingQuantity: 40, cost: 30_000, reorderLevel: 5, date: "2026-05-20" }]);

  harness.host.auth.token = fake.signIn(STOREKEEPER).token;
  const page = await pageBeforeTheInterface(harness);
  await openCloudRecord(page, { id: book.bookId, bookId: book.bookId, serverUrl: fake.origin, name: "Duka la Wanjiku" });
  await page.goto("/");
  await page.locator('[data-lens="store"]').waitFor({ timeout: 30_000 });
  const card = page.locator('[data-tile="stockGlance"]');
  await card.getByText("Maize flour 2kg").waitFor({ timeout: 20_000 });
  assert.equal(await card.getByText("Cooking oil 1L").count(), 0, "only the item below its reorder level needs attention");
  assert.equal(await page.getByRole("link", { name: "Reports", exact: true }).count(), 0, "no reports without the grant");
  await shot(page, "1-storekeeper");
  await page.setViewportSize({ width: 390, height: 844 });
  await shot(page, "2-storekeeper-narrow");
});
