// Typing a category's name into its picker at full speed, in Chromium through the real
// engine: the keys go with no pause between them, as a quick typist's or a scanner's do,
// while the picker's list opens at the document's end and filters under them. Every
// letter stays in the input, in the dialog "Record money out" and on a bill's line, with
// the keyboard's focus on the picker before the first key or the list opened by a click.
// Screenshots go to build/web-screenshots/picker-typing-*.png.
import assert from "node:assert/strict";
import { test } from "node:test";
import { harnessForFile, pageOnSetUpBook, screenshots } from "./helpers.mjs";

const shot = screenshots("picker-typing");
const harness = await harnessForFile({});

// Names whose letters change the first match as they come, with "&" and spaces.
const NAMES = ["Electricity (KPLC)", "Repairs & maintenance", "Transport & fuel"];
const REACH = {
  focused: (picker) => picker.focus(),
  clicked: (picker) => picker.click(),
};

// How often focus leaves the input, in its data-focus-left, counted before anything of the
// page's own can stop the event.
async function countFocusLeaving(picker) {
  await picker.evaluate((input) => {
    input.dataset.focusLeft = "0";
    const count = (event) => {
      if (event.target === input) input.dataset.focusLeft = String(Number(input.dataset.focusLeft) + 1);
    };
    input.ownerDocument.addEventListener("focusout", count, true);
  });
}

// Types each name into `picker` reached each way, checks the input holds it whole and
// that its option is the one Enter would take, then closes the list. Focus never leaves
// the input while the keys come: a key that lands while it is elsewhere is lost.
async function typeEveryName(page, picker) {
  await countFocusLeaving(picker);
  for (const [how, reach] of Object.entries(REACH)) {
    for (const name of NAMES) {
      await reach(picker);
      const before = await picker.getAttribute("data-focus-left");
      await page.keyboard.type(name);
      assert.equal(await picker.getAttribute("data-focus-left"), before, `focus left the input typing ${name}, ${how}`);
      assert.equal(await picker.inputValue(), name, `${name}, ${how}`);
      const active = await picker.getAttribute("aria-activedescendant");
      assert.match(await page.locator(`[id="${active}"]`).innerText(), new RegExp(`^${name.replace(/[()]/g, "\\$&")}`), `${name}, ${how}`);
      await page.keyboard.press("Escape");
      await page.getByRole("listbox").waitFor({ state: "hidden" });
    }
  }
}

test("every letter typed at full speed into a category picker stays in it", async () => {
  const { page } = await pageOnSetUpBook(harness, "/money");
  await page.setViewportSize({ width: 1280, height: 900 });
  await page.getByRole("heading", { level: 1, name: "Money in & out" }).waitFor({ timeout: 20_000 });

  await page.getByRole("button", { name: "Money out", exact: true }).click();
  const dialog = page.getByRole("dialog", { name: "Record money out" });
  const category = dialog.getByRole("combobox", { name: "What was it for?" });
  await typeEveryName(page, category);

  // The list scrolls to the option the arrows reach.
  await category.click();
  for (let step = 0; step < 20; step += 1) await page.keyboard.press("ArrowDown");
  const inView = await category.evaluate((input) => {
    const byId = (id) => input.ownerDocument.getElementById(input.getAttribute(id));
    const active = byId("aria-activedescendant").getBoundingClientRect();
    const list = byId("aria-controls");
    const shown = list.getBoundingClientRect();
    return { scrolled: list.scrollTop > 0, inside: active.top >= shown.top && active.bottom <= shown.bottom };
  });
  assert.deepEqual(inView, { scrolled: true, inside: true });
  await page.keyboard.press("Escape");
  await page.getByRole("listbox").waitFor({ state: "hidden" });

  await category.focus();
  await page.keyboard.type("Repairs & maintenance");
  await shot(page, "record-money-out");
  await page.keyboard.press("Enter");
  await page.getByRole("listbox").waitFor({ state: "hidden" });
  assert.equal(await category.inputValue(), "Repairs & maintenance");

  await page.goto("/bills/new");
  await page.getByRole("heading", { level: 1, name: "New bill" }).waitFor({ timeout: 20_000 });
  const account = page.getByRole("listitem", { name: "Line 1" }).getByRole("combobox", { name: "Account" });
  await typeEveryName(page, account);
  await account.focus();
  await page.keyboard.type("Transport & fuel");
  await shot(page, "bill-line");
  assert.deepEqual(page.problems, []);
});

// The order a person takes all the time: a drawer and a dialog with a picker opened and
// closed, the latter's list left by Tab while open, then a picker of another dialog typed
// into at once. Whatever the earlier ones left behind takes no key from it.
test("every letter typed into a picker stays after a drawer and a dialog with a picker were opened and closed", async () => {
  const { page } = await pageOnSetUpBook(harness, "/money");
  await page.setViewportSize({ width: 600, height: 900 });
  await page.getByRole("heading", { level: 1, name: "Money in & out" }).waitFor({ timeout: 20_000 });

  // Narrow, the dialog is a drawer and its picker a drawer of tall rows with a search box.
  // The page's top and its empty table both offer "Money in".
  const moneyInButton = page.getByRole("button", { name: "Money in", exact: true }).first();
  await moneyInButton.click();
  const drawer = page.getByRole("dialog", { name: "Record money in" });
  await drawer.getByRole("button", { name: "What was it for?" }).click();
  const choices = page.getByRole("dialog", { name: "What was it for?" });
  await choices.getByRole("searchbox").fill("sales");
  await choices.getByRole("option").first().click();
  await choices.waitFor({ state: "hidden" });
  await shot(page, "drawer");
  await closeDialog(page, drawer);

  await page.setViewportSize({ width: 1280, height: 900 });
  await moneyInButton.click();
  const moneyIn = page.getByRole("dialog", { name: "Record money in" });
  const inPicker = moneyIn.getByRole("combobox", { name: "What was it for?" });
  await inPicker.click();
  await page.keyboard.type("Sal");
  await page.getByRole("listbox").waitFor();
  await page.keyboard.press("Tab");
  // Tab leaves the list for the field after the picker, as from any field, and closes it.
  await page.getByRole("listbox").waitFor({ state: "hidden" });
  const focused = await page.evaluate(() => {
    const at = globalThis.document.activeElement;
    return { inDialog: Boolean(at?.closest("[role=dialog]")), picker: at?.getAttribute("aria-label") === "What was it for?", name: at?.getAttribute("aria-label") ?? at?.id ?? at?.tagName };
  });
  assert.deepEqual([focused.inDialog, focused.picker], [true, false], JSON.stringify(focused));
  await shot(page, "tab-left-the-list");
  await closeDialog(page, moneyIn);

  await page.getByRole("button", { name: "Money out", exact: true }).click();
  const category = page.getByRole("dialog", { name: "Record money out" }).getByRole("combobox", { name: "What was it for?" });
  await category.focus();
  await countFocusLeaving(category);
  await page.keyboard.type("Electricity (KPLC)");
  assert.equal(await category.getAttribute("data-focus-left"), "0");
  assert.equal(await category.inputValue(), "Electricity (KPLC)");
  await shot(page, "after-dialogs");
  assert.deepEqual(page.problems, []);
});

// Escape, and Leave where what was entered asks first.
async function closeDialog(page, dialog) {
  await page.keyboard.press("Escape");
  const leave = page.getByRole("button", { name: "Leave", exact: true });
  await Promise.race([dialog.waitFor({ state: "hidden" }), leave.waitFor()]);
  if (await leave.isVisible()) await leave.click();
  await dialog.waitFor({ state: "hidden" });
}

test("a category typed whole and left by Tab or Shift+Tab is chosen, and the money saves", async () => {
  const { page, call } = await pageOnSetUpBook(harness, "/money");
  await page.setViewportSize({ width: 1280, height: 900 });
  await page.getByRole("heading", { level: 1, name: "Money in & out" }).waitFor({ timeout: 20_000 });
  for (const [leave, amount] of [
    ["Tab", "1,250"],
    ["Shift+Tab", "800"],
  ]) {
    await page.getByRole("button", { name: "Money out", exact: true }).click();
    const dialog = page.getByRole("dialog", { name: "Record money out" });
    await dialog.getByRole("textbox", { name: "How much?" }).fill(amount);
    const category = dialog.getByRole("combobox", { name: "What was it for?" });
    await category.click();
    await page.keyboard.type("Electricity (KPLC)");
    await page.keyboard.press(leave);
    await page.getByRole("listbox").waitFor({ state: "hidden" });
    assert.equal(await category.inputValue(), "Electricity (KPLC)", leave);
    await shot(page, `left-by-${leave.toLowerCase().replace("+", "-")}`);
    await dialog.getByRole("button", { name: "Save to my books" }).click();
    await dialog.waitFor({ state: "detached", timeout: 10_000 });
  }
  const entries = await call("listEntries", [{}]);
  assert.equal(entries.length, 2, "both saved, neither refused for want of a category");
  assert.deepEqual(page.problems, []);
});

test("Tab and Shift+Tab go round a dialog: focus never falls to the page, and the next key lands", async () => {
  const { page } = await pageOnSetUpBook(harness, "/money");
  await page.setViewportSize({ width: 1280, height: 900 });
  await page.getByRole("heading", { level: 1, name: "Money in & out" }).waitFor({ timeout: 20_000 });
  await page.getByRole("button", { name: "Money out", exact: true }).click();
  const dialog = page.getByRole("dialog", { name: "Record money out" });
  const first = dialog.getByRole("textbox", { name: "How much?" });
  await first.waitFor();
  const focused = () =>
    page.evaluate(() => {
      const at = globalThis.document.activeElement;
      return at?.closest("[role=dialog]") ? (at.getAttribute("aria-label") ?? at.textContent?.trim() ?? at.tagName) : `outside: ${at?.tagName}`;
    });
  // Before "How much?" stands the choice of money in or out, the dialog's first stop.
  await first.focus();
  await page.keyboard.press("Shift+Tab");
  assert.equal(await focused(), "", "the chosen direction's radio button");
  await page.keyboard.press("Shift+Tab");
  assert.equal(await focused(), "Close", "Shift+Tab from the first stop goes round to the last");
  await page.keyboard.press("Tab");
  await page.keyboard.press("Tab");
  assert.equal(await first.evaluate((input) => input === globalThis.document.activeElement), true, "Tab from the last goes round to the first");
  await page.keyboard.type("750");
  assert.equal(await first.inputValue(), "750", "the key after the round trip lands in the field");
  await shot(page, "tab-round-the-dialog");
  assert.deepEqual(page.problems, []);
});
