// The search palette on a freshly loaded page, in Chromium through the real engine: Ctrl+K
// and a search typed straight after it with no pause, while the palette still loads for the
// first time and its input is not yet focused. Every letter reaches the palette's input and
// none the page behind it; the same again once it has loaded.
// Screenshots go to build/web-screenshots/palette-typing-*.png.
import assert from "node:assert/strict";
import { test } from "node:test";
import { DEVICE_BOOK_VIEWPORT, harnessForFile, pageOnSetUpBook, screenshots } from "./helpers.mjs";

const shot = screenshots("palette-typing");
const harness = await harnessForFile({});

test("every letter typed straight after Ctrl+K on a fresh page reaches the palette", async () => {
  const { page } = await pageOnSetUpBook(harness, "/money", { viewport: DEVICE_BOOK_VIEWPORT });
  await page.getByRole("heading", { level: 1, name: "Money in & out" }).waitFor({ timeout: 20_000 });
  // Where the letters that missed the palette went: the page's body, or a field on the page.
  await page.evaluate(() => {
    globalThis.missed = "";
    globalThis.addEventListener("keydown", (event) => {
      if (event.key.length === 1 && !event.ctrlKey && event.target?.getAttribute?.("aria-label") !== "Search") globalThis.missed += event.key;
    });
  });
  const search = page.getByRole("dialog", { name: "Search" }).getByRole("textbox", { name: "Search" });
  for (const round of ["first", "again"]) {
    await page.keyboard.press("Control+K");
    await page.keyboard.type("payroll may");
    await search.waitFor();
    assert.equal(await search.inputValue(), "payroll may", round);
    assert.equal(await page.evaluate(() => globalThis.missed), "", round);
    if (round === "first") await shot(page, "first");
    await page.keyboard.press("Escape");
    await search.waitFor({ state: "hidden" });
  }
  assert.deepEqual(page.problems, []);
});
