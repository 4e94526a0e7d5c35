// The interface boots in Chromium as it does in the desktop window: on an empty
// book the root guard sends it to set-up, and the shell hears about its first
// paint, its start-up figures and that the screens are ready.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { startHarness } from "../../../tools/web-harness/index.mjs";
import { waitUntil } from "./helpers.mjs";

let harness;

before(async () => {
  harness = await startHarness();
});

after(async () => {
  await harness?.close();
});

test("an empty book boots to the set-up screen through the real engine", async () => {
  const page = await harness.openPage("/");
  await page.waitForSelector('#root[data-ready="true"]', { timeout: 20_000 });
  await page.waitForURL((url) => url.pathname === "/setup", { timeout: 20_000 });

  // The page tells the shell it is ready after it shows so; on a busy machine the
  // last of these calls may still be on its way.
  const told = ["first_paint", "startup_complete", "screens_ready"];
  const missing = () => told.filter((command) => !harness.host.calls.some((call) => call.command === command));
  await waitUntil(() => missing().length === 0, 20_000);
  const statusRead = harness.host.calls.find(
    (call) => call.command === "db_request" && call.args?.method === "status",
  );
  assert.ok(statusRead, "the status of the book came from the engine");
  const report = harness.host.calls.find((call) => call.command === "startup_complete");
  assert.equal(report.args.metrics.outcome, "ready");
  assert.deepEqual(page.problems, []);
});
