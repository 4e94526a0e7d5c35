// Usage telemetry in Chromium through the real engine: batches reach the test
// web service with the desktop's platform and no user text, and the Privacy
// card's switch stops them and deletes what the device kept.
// Screenshots go to build/web-screenshots/telemetry-privacy*.png.
import assert from "node:assert/strict";
import { test } from "node:test";
import { telemetryOf } from "../../../tests/fakes/web-service/telemetry.mjs";
import { harnessForFile, screenshots, setUpDeviceBook, waitUntil } from "./helpers.mjs";

const shot = screenshots("telemetry");
const harness = await harnessForFile({ webService: true });

test("batches reach the web service, and switching off on the Privacy card stops them", async () => {
  const { page } = await setUpDeviceBook(harness, "Duka la Amani", `${new Date().getFullYear()}-01-01`);
  await page.goto(new URL("/settings", page.url()).href, { waitUntil: "load" });
  await page.locator('[data-card="privacy"] [role="switch"]').waitFor({ timeout: 20_000 });
  const collected = telemetryOf(harness.webService.state);
  // Coming online flushes at once rather than on the 30-second timer. The set-up
  // page opened before the book had a pack; the settings page opens in it.
  const openedInBook = (event) => event.event === "app_opened" && event.props.country_pack === "KE";
  const arrived = () => collected.batches.some((batch) => batch.events.some(openedInBook));
  for (let tries = 0; tries < 20 && !arrived(); tries += 1) {
    await page.evaluate(() => globalThis.dispatchEvent(new Event("online")));
    await waitUntil(arrived, 1_000).catch(() => {});
  }
  const events = collected.batches.flatMap((batch) => batch.events);
  const opened = events.find(openedInBook);
  assert.ok(opened, "the settings page's opening arrived");
  assert.equal(opened.props.platform, "desktop");
  assert.ok(!JSON.stringify(events).includes("Duka la Amani"), "no business name leaves");

  const toggle = page.locator('[data-card="privacy"] [role="switch"]');
  assert.equal(await toggle.getAttribute("aria-checked"), "true");
  await shot(page, "privacy-on");
  await toggle.click();
  await page.locator('[data-card="privacy"] [role="switch"][aria-checked="false"]').waitFor();
  const stored = await page.evaluate(() => Object.keys(localStorage).filter((key) => key.startsWith("tavoro.analytics")));
  assert.deepEqual(stored, ["tavoro.analyticsDisabled"]);

  const before = collected.batches.length;
  await page.reload({ waitUntil: "load" });
  await page.locator('[data-card="privacy"] [role="switch"]').waitFor({ timeout: 20_000 });
  await page.evaluate(() => globalThis.dispatchEvent(new Event("online")));
  await page.evaluate(() => new Promise((resolve) => globalThis.requestAnimationFrame(() => resolve())));
  assert.equal(collected.batches.length, before, "nothing leaves once switched off");
  await page.locator('nav[aria-label="Main"] a', { hasText: "Settings" }).first().waitFor({ timeout: 20_000 });
  assert.equal(await page.locator('[data-card="privacy"] [role="switch"]').getAttribute("aria-checked"), "false");
  await shot(page, "privacy-off");
  await page.setViewportSize({ width: 390, height: 844 });
  await shot(page, "privacy-off-390");
  assert.deepEqual(page.problems, []);
});
