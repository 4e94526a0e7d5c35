// Settings → Features on a set-up Kenyan book, in Chromium through the real engine:
// a module switched on by itself, one that asks first because it switches on what it
// needs, and one the engine refuses to switch off while another still needs it.
// Screenshots go to build/web-screenshots/settings-features-*.png.
import assert from "node:assert/strict";
import { test } from "node:test";
import { harnessForFile, pageOnSetUpBook, screenshots, waitUntil } from "./helpers.mjs";

const shot = screenshots("settings-features");
const harness = await harnessForFile();

const switchOf = (page, name) => page.getByRole("switch", { name, exact: true });

test("features switch on alone, ask before switching on what they need, and refuse to leave a dependant", async () => {
  const { page, call } = await pageOnSetUpBook(harness, "/settings/blocks");
  await page.setViewportSize({ width: 1280, height: 1000 });
  const groups = switchOf(page, "Group reports");
  await groups.waitFor({ timeout: 20_000 });
  assert.equal(await groups.getAttribute("aria-checked"), "false");
  await page.locator('[data-module="leave"]').getByText("Needs People and Approvals · Waits for Approvals").waitFor();
  await shot(page, "1-start");

  await groups.click();
  await page.getByText("Group reports is on").waitFor();
  await waitUntil(async () => (await groups.getAttribute("aria-checked")) === "true");
  const states = await call("listModules");
  assert.equal(states.find((m) => m.id === "consolidation").enabled, true);

  await switchOf(page, "Requests").click();
  const dialog = page.getByRole("dialog", { name: "Switch on Requests?" });
  await dialog.getByText("Switching on Requests also switches on Approvals.").waitFor();
  await shot(page, "2-asks");
  await dialog.getByRole("button", { name: "Switch on" }).click();
  await page.getByText("Requests is on").waitFor();
  await waitUntil(async () => (await switchOf(page, "Approvals").getAttribute("aria-checked")) === "true");
  await page.locator('[data-module="leave"]').getByText("Waits for").waitFor({ state: "detached" });

  await switchOf(page, "People").click();
  await page.getByText("Switch off Self-service before switching off People").waitFor();
  assert.equal(await switchOf(page, "People").getAttribute("aria-checked"), "true", "the refused switch stays on");
  await shot(page, "3-refused");
  await page.setViewportSize({ width: 390, height: 844 });
  await shot(page, "4-narrow");
});
