// The packages this folder signs are the engine's to trust: a key made for the
// run, handed to tavoro-call as its test trust, signs packages the engine
// installs; the same package in books that trust no key stays unsigned.
import assert from "node:assert/strict";
import { mkdtemp, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import { EngineBooks } from "../../tools/web-harness/engine.mjs";
import { blockPackage, fleetManifest, makeSigningKey, signPackage, trustOf } from "./packages.mjs";

const BOOK = "packagetestsaaa";

describe("packages signed with a key of the run", () => {
  const key = makeSigningKey();
  let root;
  let trusting;
  let trustingNone;

  before(async () => {
    root = await mkdtemp(path.join(tmpdir(), "tavoro-packages-"));
    const trustFile = path.join(root, "trust.json");
    await writeFile(trustFile, JSON.stringify(trustOf(key)));
    trusting = new EngineBooks({ root: path.join(root, "trusting"), packageTrustFile: trustFile });
    trustingNone = new EngineBooks({ root: path.join(root, "none") });
    for (const books of [trusting, trustingNone]) {
      const on = await books.request(BOOK, "setModuleEnabled", ["extensions", true]);
      assert.equal(on.ok, true, on.message);
    }
  });

  after(async () => {
    await trusting?.close();
    await trustingNone?.close();
    await rm(root, { recursive: true, force: true });
  });

  test("install where the key is trusted, and stay unsigned where none is", async () => {
    const text = JSON.stringify(signPackage(blockPackage(fleetManifest("1.0.0")), key));
    const sheet = await trusting.request(BOOK, "extInspect", [text]);
    assert.equal(sheet.ok, true, sheet.message);
    assert.equal(sheet.result.signedBy, "morvanta");
    assert.equal(sheet.result.refusal, null);
    assert.deepEqual(sheet.result.preview.adds, ["Trips under Stock"]);
    const installed = await trusting.request(BOOK, "extInstall", [text, null]);
    assert.equal(installed.ok, true, installed.message);
    assert.equal(installed.result.enabled, false);

    const untrusted = await trustingNone.request(BOOK, "extInstall", [text, null]);
    assert.deepEqual([untrusted.code, untrusted.message], [
      "PACKAGE_UNSIGNED",
      "This package is not signed by Morvanta or by the factory for this business.",
    ]);
    const unsigned = await trusting.request(BOOK, "extInspect", [JSON.stringify(blockPackage(fleetManifest("1.0.0")))]);
    assert.equal(unsigned.result.refusal, "PACKAGE_UNSIGNED");
    assert.equal(unsigned.result.preview.title, "Fleet");
  });

  test("an update signed with the same key tells its change", async () => {
    const update = JSON.stringify(signPackage(blockPackage(fleetManifest("1.1.0", "reactivation")), key));
    const sheet = await trusting.request(BOOK, "extInspect", [update]);
    assert.equal(sheet.result.refusal, null);
    assert.deepEqual([sheet.result.installedVersion, sheet.result.change], ["1.0.0", "reactivation"]);
  });
});
