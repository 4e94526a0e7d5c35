// Writes the till holds back, away from the till, in Chromium through the real engine:
// while a cashier holds this computer's till, a hire and an item's new price each ask
// for a manager's PIN where they were made and then go on; at a locked till a write
// asks for anyone's PIN, and dismissing the prompt leaves the books as they were.
// Screenshots go to build/web-screenshots/till-hold-*.png.
import assert from "node:assert/strict";
import { test } from "node:test";
import { DEVICE_BOOK_VIEWPORT, engineCall, harnessForFile, pageOnSetUpBook, screenshots } from "./helpers.mjs";
import { dismissToasts } from "./sales-helpers.mjs";

const harness = await harnessForFile();
const shot = screenshots("till-hold");
const TODAY = new Intl.DateTimeFormat("en-CA", { timeZone: "Africa/Nairobi" }).format(new Date());
const MANAGER = { id: "staff-wanjiku", name: "Wanjiku", pin: "246810" };
const CASHIER = { id: "staff-otieno", name: "Otieno", pin: "1357" };

async function heldBook() {
  const { page, businessId } = await pageOnSetUpBook(harness, "/people", {
    name: "Duka la Zamu",
    startDate: `${TODAY.slice(0, 4)}-01-01`,
    viewport: DEVICE_BOOK_VIEWPORT,
    prepare: async (engine) => {
      await engine("saveStockItem", [{ name: "Sugar 1kg", price: 18_000, cost: 15_000, openingQuantity: 10, date: TODAY }]);
      await engine("saveStaffPin", [{ id: MANAGER.id, name: MANAGER.name, tillRole: "manager", pin: MANAGER.pin }]);
      await engine("saveStaffPin", [{ id: CASHIER.id, name: CASHIER.name, tillRole: "cashier", pin: CASHIER.pin, manager: { staffId: MANAGER.id, pin: MANAGER.pin } }]);
      await engine("posSwitchCashier", [{ till: "Till 1", staffId: CASHIER.id, pin: CASHIER.pin }]);
    },
  });
  const engine = (method, args = []) => engineCall(harness, businessId, method, args);
  await page.getByRole("heading", { level: 1, name: "People" }).waitFor({ timeout: 20_000 });
  return { page, engine };
}

const atTill = async (engine) => (await engine("posTill", ["Till 1"])).cashier?.name ?? null;

async function managerLetsItGoOn(page) {
  const asked = page.getByRole("dialog", { name: "Manager's PIN" });
  await asked.getByText("Otieno holds the till as cashier, and a cashier may not do this.", { exact: false }).waitFor({ timeout: 10_000 });
  await asked.getByLabel("Wanjiku's PIN").fill(MANAGER.pin);
  return asked;
}

test("with a cashier at the till, a hire and an item's price ask for a manager's PIN in place and then go on", async () => {
  const { page, engine } = await heldBook();

  await page.getByRole("button", { name: "Hire" }).first().click();
  const form = page.getByRole("dialog").filter({ hasText: "Hire someone" });
  await form.getByLabel("Full name").fill("Amina Hassan");
  await form.getByLabel("Basic pay").fill("30,000");
  await form.getByLabel("M-PESA number").fill("0712345678");
  await form.getByRole("button", { name: "Hire", exact: true }).click();
  const asked = await managerLetsItGoOn(page);
  await shot(page, "hire-asks");
  await asked.getByRole("button", { name: "Approve" }).click();
  await page.getByRole("heading", { level: 1, name: "Amina Hassan" }).waitFor({ timeout: 20_000 });
  assert.equal(await atTill(engine), "Wanjiku", "the manager who let the hire go on now holds the till");
  await dismissToasts(page);

  // Otieno is back at the till; a new price on the stock page is held back the same way.
  await engine("posSwitchCashier", [{ till: "Till 1", staffId: CASHIER.id, pin: CASHIER.pin }]);
  await page.goto(new URL("/stock", page.url()).href);
  await page.getByRole("heading", { level: 1, name: "Stock" }).waitFor({ timeout: 20_000 });
  await page.getByRole("button", { name: "Actions for Sugar 1kg" }).click();
  await page.getByRole("menuitem", { name: "Edit" }).click();
  const item = page.getByRole("dialog", { name: "Edit Sugar 1kg" });
  await item.getByLabel("What you sell each for").fill("190");
  await item.getByRole("button", { name: "Save" }).click();
  const again = await managerLetsItGoOn(page);
  await again.getByRole("button", { name: "Approve" }).click();
  await item.waitFor({ state: "detached", timeout: 10_000 });
  const sugar = (await engine("stockItems", [{}])).find((each) => each.name === "Sugar 1kg");
  assert.equal(sugar.price, 19_000);
});

test("at a locked till a write asks for anyone's PIN, and a dismissed prompt changes nothing and says no error", async () => {
  const { page, engine } = await heldBook();
  await engine("posLockTill", ["Till 1"]);
  await page.goto(new URL("/stock", page.url()).href);
  await page.getByRole("heading", { level: 1, name: "Stock" }).waitFor({ timeout: 20_000 });
  await page.getByRole("button", { name: "Actions for Sugar 1kg" }).click();
  await page.getByRole("menuitem", { name: "Edit" }).click();
  const item = page.getByRole("dialog", { name: "Edit Sugar 1kg" });
  await item.getByLabel("What you sell each for").fill("200");
  await item.getByRole("button", { name: "Save" }).click();
  const asked = page.getByRole("dialog", { name: "The till is in use" });
  await asked.getByText("The till is locked.", { exact: false }).waitFor({ timeout: 10_000 });
  await shot(page, "locked-asks");
  await asked.getByRole("button", { name: "Cancel" }).click();
  await asked.waitFor({ state: "detached" });
  assert.equal((await engine("stockItems", [{}])).find((each) => each.name === "Sugar 1kg").price, 18_000, "nothing was saved");
  assert.equal(await atTill(engine), null, "the till stays locked");
  assert.equal(await page.getByRole("region", { name: "Notifications" }).getByText("A manager's PIN is needed for this.").count(), 0);
});
