// The sign-in and link pages in Chromium inside the desktop host: the desktop
// sign-in button, links that lost their token, and a hand-off link that expired.
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";
import { fileURLToPath } from "node:url";
import { fullPageShot, OFFLINE_LOG, startHarness } from "../../../tools/web-harness/index.mjs";
import "./keep-failures.mjs";

const SHOTS = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../../../build/web-screenshots");
let harness;

before(async () => {
  mkdirSync(SHOTS, { recursive: true });
  harness = await startHarness();
});

after(async () => {
  await harness?.close();
});

const quiet = (problems) => problems.filter((p) => !p.includes(OFFLINE_LOG) && !p.includes("Failed to load resource"));

test("the sign-in page offers the browser sign-in and says when it didn't finish", async () => {
  const page = await harness.openPage("/signin");
  await page.getByRole("heading", { level: 1, name: "Welcome back." }).waitFor({ timeout: 20_000 });
  const button = page.getByRole("button", { name: "Sign in with your browser" });
  await button.click();
  await page.getByText(/Sign-in didn't finish. Try again.|Finish signing in in your browser./).first().waitFor();
  await fullPageShot(page, path.join(SHOTS, "signin-page.png"));
  assert.ok(harness.host.calls.some((call) => call.command === "native_sign_in"), "the host was asked to sign in");
  await page.getByRole("button", { name: "Continue without an account" }).click();
  await page.waitForURL((url) => url.pathname === "/setup");
  assert.deepEqual(quiet(page.problems), []);
});

test("links without their token say so, and the token never stays in the address", async () => {
  const cases = [
    ["/signin/native?challenge=short&redirect=loopback:53682", "This sign-in link has expired. Start again from the Tavoro app.", "signin-native-expired"],
    ["/cloud/invite", "This invitation link is incomplete", "invite-incomplete"],
    ["/recovery/stop#too-short", "This link is incomplete. Open it again from the email.", "recovery-stop-incomplete"],
  ];
  for (const [address, text, name] of cases) {
    const page = await harness.openPage(address);
    await page.getByText(text).waitFor({ timeout: 20_000 });
    assert.equal(new URL(page.url()).hash, "");
    await fullPageShot(page, path.join(SHOTS, `${name}.png`));
    assert.deepEqual(quiet(page.problems), []);
  }
});
