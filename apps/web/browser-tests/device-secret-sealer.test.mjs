// The sealer of a book's device-only secrets in Chromium: through the shell's
// commands (the harness answers secret_seal / secret_open as the desktop does)
// and, as in a browser, under a non-extractable key of its own in IndexedDB that
// outlives a reload and that another browser profile does not have.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { bundleForPage } from "../../../tools/web-harness/bundle.mjs";
import { startHarness } from "../../../tools/web-harness/index.mjs";
import "./keep-failures.mjs";

let harness;
let script;

before(async () => {
  script = await bundleForPage("src/device/secret-sealer.ts", { name: "secretSealer" });
  harness = await startHarness({ policy: false });
});

after(async () => {
  await harness?.close();
});

async function sealerPage(page) {
  const opened = page ?? (await harness.openPage("/"));
  await opened.addScriptTag({ content: script });
  return opened;
}

const open = (page, stored, businessId = "bizaaaa1", browser = true) =>
  page.evaluate(
    ({ value, id, ownKey }) => {
      const sealer = globalThis.secretSealer;
      return sealer.openSecret(id, "backup.secret", value, ownKey ? sealer.browserSealer() : undefined);
    },
    { value: stored, id: businessId, ownKey: browser },
  );

test("the desktop path seals through the shell and the browser path under its own IndexedDB key", async () => {
  const page = await sealerPage();
  const sealed = await page.evaluate(async () => {
    const sealer = globalThis.secretSealer;
    const own = sealer.browserSealer();
    const key = async () => sealer.indexedDbKeyStore().get();
    return {
      shell: await sealer.sealSecret("bizaaaa1", "backup.secret", '{"passphrase":"by the shell"}'),
      browser: await sealer.sealSecret("bizaaaa1", "backup.secret", '{"passphrase":"in the page"}', own),
      key: await key().then((k) => ({ extractable: k.extractable, usages: k.usages, type: k.algorithm.name })),
    };
  });
  assert.deepEqual(sealed.key, { extractable: false, usages: ["encrypt", "decrypt"], type: "AES-GCM" });
  assert.ok(harness.host.calls.some((call) => call.command === "secret_seal"));
  for (const stored of [sealed.shell, sealed.browser]) {
    assert.match(stored, /^\{"v":1,"sealed":"[A-Za-z0-9+/=]+"\}$/);
    assert.ok(!stored.includes("passphrase"));
  }
  assert.deepEqual(await open(page, sealed.shell, "bizaaaa1", false), {
    plain: '{"passphrase":"by the shell"}',
    needsReseal: false,
  });
  assert.equal(await open(page, sealed.shell), null, "the shell's key is not the page's");
  assert.equal(await open(page, sealed.browser, "bizaaaa2"), null, "bound to its business");

  await page.reload();
  await sealerPage(page);
  assert.deepEqual(await open(page, sealed.browser), { plain: '{"passphrase":"in the page"}', needsReseal: false });

  const elsewhere = await sealerPage();
  assert.equal(await open(elsewhere, sealed.browser), null, "another profile has another key");
  assert.deepEqual(page.problems, []);
  assert.deepEqual(elsewhere.problems, []);
});
