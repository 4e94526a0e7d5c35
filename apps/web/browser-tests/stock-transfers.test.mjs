// Stock transfers and locations in Chromium through the real engine: the page with
// one location, a second one added in settings, a transfer made, sent, partly
// received, its receipt and its sending undone, a draft cancelled, a sheet that
// cannot load, archiving a location that holds stock, and the page on a phone.
// Screenshots go to /tmp/stock-transfers/ and build/web-screenshots/stock-transfers-*.png.
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { fullPageShot, harnessForFile, pageOnSetUpBook, screenshots } from "./helpers.mjs";

const kept = screenshots("stock-transfers");
const TMP_SHOTS = "/tmp/stock-transfers";
mkdirSync(TMP_SHOTS, { recursive: true });
async function shot(page, name) {
  await kept(page, name);
  await fullPageShot(page, path.join(TMP_SHOTS, `${name}.png`));
}

// 09:00 in Nairobi on 20 May 2026: the book's today is 2026-05-20.
const harness = await harnessForFile({ clock: "2026-05-20T06:00:00Z" });

/** A book with stock and locations on, one location "Main store" and two items held there. */
async function stockBook(pathname) {
  const opened = await pageOnSetUpBook(harness, pathname);
  const { call } = opened;
  await call("setModuleEnabled", ["stock", true]);
  await call("setModuleEnabled", ["locations", true]);
  const main = await call("saveDimension", [{ kind: "branch", code: "MAIN", name: "Main store", isDefault: true }]);
  const rice = await call("saveStockItem", [{ name: "Rice", unit: "kg", trackQuantity: true, cost: 12_000, openingQuantity: 50, locationId: main.id, date: "2026-05-01" }]);
  const sugar = await call("saveStockItem", [{ name: "Sugar", unit: "kg", trackQuantity: true, cost: 15_000, reorderLevel: 2, openingQuantity: 5, locationId: main.id, date: "2026-05-01" }]);
  return { ...opened, main, rice, sugar };
}

test("transfers: one location, a second added, sent, partly received, undone, a draft cancelled", async () => {
  const { page, call, main, rice, sugar } = await stockBook("/stock/transfers");
  await page.setViewportSize({ width: 1280, height: 900 });
  await page.getByText("Add a second location").waitFor({ timeout: 20_000 });
  assert.equal(await page.getByRole("button", { name: "New transfer" }).count(), 0);
  await shot(page, "one-location");

  await page.getByRole("link", { name: "Add location" }).click();
  await page.waitForURL((url) => url.pathname === "/settings/locations");
  await page.getByRole("button", { name: "Add location" }).click();
  const add = page.getByRole("dialog", { name: "Add a location" });
  await add.getByRole("textbox", { name: "Name" }).fill("Westlands shop");
  assert.equal(await add.getByRole("textbox", { name: "Code" }).inputValue(), "WESTLANDS");
  await add.getByRole("button", { name: "Save" }).click();
  await page.getByText("Location saved").waitFor();
  await shot(page, "settings-two");

  await page.goto("/stock/transfers");
  await page.getByText("No transfers yet").waitFor({ timeout: 20_000 });
  const restocks = page.getByRole("region", { name: "Suggested restocks" });
  await restocks.getByText("Main store → Westlands shop").waitFor();
  await restocks.getByText("3 × Sugar").waitFor();
  await shot(page, "empty-with-suggestion");

  await page.getByRole("button", { name: "New transfer" }).first().click();
  const form = page.getByRole("dialog", { name: "New transfer" });
  await form.getByRole("combobox", { name: "Item 1" }).click();
  await page.getByRole("option", { name: /Rice/ }).click();
  const lines = form.getByRole("list", { name: "Items" });
  await lines.locator("p", { hasText: "50 KG available" }).waitFor();
  await form.getByRole("textbox", { name: "Quantity 1" }).fill("60");
  await lines.locator("p", { hasText: "Only 50 KG available here" }).waitFor();
  await form.getByText("Some lines are more than the source has available.", { exact: false }).waitFor();
  await shot(page, "form-short");
  await form.getByRole("textbox", { name: "Quantity 1" }).fill("10");
  await form.getByRole("button", { name: "Add item" }).click();
  await form.getByRole("textbox", { name: "Quantity 2" }).fill("2");
  await form.getByRole("button", { name: "Save draft" }).click();
  await form.getByText("Choose an item on every line").waitFor();
  assert.deepEqual(await call("stockTransfers"), [], "nothing saved while a line has no item");
  await form.getByRole("combobox", { name: "Item 2" }).click();
  await page.getByRole("option", { name: /Sugar/ }).click();
  await form.getByText("12 KG · 2 items").waitFor();
  await form.getByRole("button", { name: "Save draft" }).click();
  await page.getByText("Transfer saved as a draft").waitFor();
  await page.waitForURL((url) => url.searchParams.has("id"));
  const id = new URL(page.url()).searchParams.get("id");
  const sheet = page.getByRole("dialog", { name: "Main store → Westlands shop" });
  await sheet.getByText("Draft", { exact: true }).waitFor();
  await sheet.getByText("Not sent yet.").waitFor();
  await shot(page, "sheet-draft");

  await sheet.getByRole("button", { name: "Send", exact: true }).click();
  const send = page.getByRole("dialog", { name: "Send transfer" });
  await send.getByRole("button", { name: "Send", exact: true }).click();
  await page.getByText("Transfer sent").waitFor();
  await sheet.getByText("In transit", { exact: true }).first().waitFor();

  await sheet.getByRole("button", { name: "Receive" }).click();
  const receive = page.getByRole("dialog", { name: "Receive goods" });
  await receive.getByRole("textbox", { name: "Sugar" }).fill("2.5");
  await receive.getByText("Receive no more than is in transit").waitFor();
  await receive.getByRole("button", { name: "Receive", exact: true }).click();
  await shot(page, "receive-over");
  let stored = await call("getStockTransfer", [id]);
  assert.equal(stored.events.length, 1, "the refused receipt made no call");
  await receive.getByRole("textbox", { name: "Sugar" }).fill("0");
  await receive.getByRole("textbox", { name: "Rice" }).fill("4");
  await receive.getByRole("button", { name: "Receive", exact: true }).click();
  await page.getByText("Goods received").waitFor();
  await sheet.getByText("Part received").waitFor();
  await shot(page, "sheet-part-received");

  await sheet.getByRole("button", { name: "Undo last receipt" }).click();
  let undo = page.getByRole("dialog", { name: "Undo last receipt?" });
  await undo.getByRole("button", { name: "Undo last receipt" }).click();
  await undo.getByText("Say why it is being undone").waitFor();
  await undo.getByRole("textbox", { name: "Reason" }).fill("Counted wrong");
  await undo.getByRole("button", { name: "Undo last receipt" }).click();
  await page.getByText("Undone", { exact: true }).first().waitFor();
  await sheet.getByRole("button", { name: "Undo sending" }).click();
  undo = page.getByRole("dialog", { name: "Undo sending?" });
  await undo.getByRole("textbox", { name: "Reason" }).fill("Lorry broke down");
  await undo.getByRole("button", { name: "Undo sending" }).click();
  await sheet.getByText("Draft", { exact: true }).waitFor();
  await shot(page, "sheet-undone");

  // Back to a draft, it can be edited again: the sheet reopens on the saved lines.
  await sheet.getByRole("button", { name: "Edit" }).click();
  const edit = page.getByRole("dialog", { name: "Edit transfer" });
  await edit.getByRole("textbox", { name: "Quantity 1" }).fill("8");
  await edit.getByRole("button", { name: "Save draft" }).click();
  await page.getByText("Transfer saved as a draft").first().waitFor();
  await sheet.getByRole("cell", { name: "8 KG" }).waitFor();
  assert.equal((await call("getStockTransfer", [id])).lines[0].quantity, 8);

  await sheet.getByRole("button", { name: "Cancel transfer" }).click();
  const cancel = page.getByRole("alertdialog", { name: "Cancel this transfer?" }).or(page.getByRole("dialog", { name: "Cancel this transfer?" }));
  await cancel.getByRole("button", { name: "Cancel transfer" }).click();
  await page.getByText("Transfer cancelled").waitFor();
  await sheet.getByText("Cancelled", { exact: true }).first().waitFor();

  stored = await call("getStockTransfer", [id]);
  assert.equal(stored.status, "cancelled");
  assert.deepEqual(
    stored.events.map((event) => event.kind),
    ["sent", "received", "reversed", "reversed", "cancelled"],
    "the edit of the draft is no event",
  );
  const atMain = await call("stockByLocation", [{ locationId: main.id }]);
  assert.deepEqual(
    atMain.map((row) => [row.itemId, row.onHand]),
    [
      [rice.id, 50],
      [sugar.id, 5],
    ],
    "every unit is back at the source",
  );
  await page.keyboard.press("Escape");
  await page.waitForURL((url) => !url.searchParams.has("id"));
  await page.getByRole("radio", { name: /All/ }).click();
  await shot(page, "list");

  await page.goto("/stock/transfers?id=no-such-transfer");
  await page.getByText("Couldn't load this transfer").waitFor({ timeout: 20_000 });
  await shot(page, "sheet-failed");
  await page.keyboard.press("Escape");

  await page.setViewportSize({ width: 390, height: 844 });
  await shot(page, "phone-list");
  await page.getByRole("button", { name: "New transfer" }).first().click();
  await page.getByRole("dialog", { name: "New transfer" }).waitFor();
  await shot(page, "phone-form");
  assert.deepEqual(page.problems.filter((problem) => !/status of 400/.test(problem)), []);
});

test("archiving a location that still holds stock warns and archives", async () => {
  const { page, call, rice } = await stockBook("/settings/locations");
  await page.setViewportSize({ width: 1280, height: 900 });
  const west = await call("saveDimension", [{ kind: "branch", code: "WESTLANDS", name: "Westlands shop" }]);
  const transfer = await call("saveStockTransfer", [{ id: "t-west", fromLocationId: (await call("stockLocations")).find((row) => row.code === "MAIN").id, toLocationId: west.id, lines: [{ itemId: rice.id, quantity: 5 }] }]);
  await call("sendStockTransfer", [{ transferId: transfer.id, eventId: "e-send", date: "2026-05-20" }]);
  await call("receiveStockTransfer", [{ transferId: transfer.id, eventId: "e-receive", date: "2026-05-20", lines: [{ itemId: rice.id, quantity: 5 }] }]);
  await page.reload();
  const westRow = page.getByRole("listitem", { name: "Westlands shop" });
  await westRow.getByText("· 1 item").waitFor({ timeout: 20_000 });
  await westRow.getByText("1 item low here").waitFor();
  assert.equal(await page.getByText("In transit").count(), 0, "the in-transit place is not a location to manage");
  await shot(page, "settings-holding");

  await page.getByRole("button", { name: "Actions for Westlands shop", exact: true }).click();
  await page.getByRole("menuitem", { name: "Archive" }).click();
  const confirm = page.getByRole("dialog", { name: "Archive Westlands shop?" });
  await confirm.getByText(/^Still holding 1 item \(.+\)\. Transfer it out first, or archive anyway\.$/).waitFor();
  await shot(page, "archive-warning");
  await confirm.getByRole("button", { name: "Archive" }).click();
  await page.getByText("Location archived").waitFor();
  const stored = (await call("stockLocations")).find((row) => row.id === west.id);
  assert.equal(stored.archived, true, "the warning does not stop the archive");

  // With one active location left, transfers ask for a second one again.
  await page.goto("/stock/transfers");
  await page.getByText("Add a second location").waitFor({ timeout: 20_000 });
  await page.setViewportSize({ width: 390, height: 844 });
  await page.goto("/settings/locations");
  await page.getByRole("button", { name: "Archived (1)" }).click();
  await page.getByRole("listitem", { name: "Westlands shop" }).getByText("Archived", { exact: true }).waitFor();
  await shot(page, "phone-settings");
  assert.deepEqual(page.problems.filter((problem) => !/status of 400/.test(problem)), []);
});
