// scripts/test.sh looks for the disk its builds and tests need before it starts
// and says how much in one sentence, rather than failing later in a test. The
// script runs in a copy of its folder with df and du stood in for (the free
// space and what the build folders hold, in KiB) and its first stage, the
// dependencies' install, stood in for by a marker, so nothing is built.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { chmodSync, copyFileSync, existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { test } from "node:test";
import { fileURLToPath } from "node:url";

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const GB = 1024 * 1024;

function testIn({ freeKb, builtKb }) {
  const tree = mkdtempSync(path.join(tmpdir(), "test-script-"));
  try {
    mkdirSync(path.join(tree, "scripts"));
    copyFileSync(path.join(ROOT, "scripts/test.sh"), path.join(tree, "scripts/test.sh"));
    const started = path.join(tree, "started");
    const script = (file, text) => {
      writeFileSync(file, `#!/bin/sh\n${text}\n`);
      chmodSync(file, 0o755);
    };
    script(path.join(tree, "scripts/install-deps.sh"), `touch "${started}"; exit 3`);
    const bin = path.join(tree, "bin");
    mkdirSync(bin);
    script(path.join(bin, "df"), `printf 'Filesystem 1024-blocks Used Available Capacity Mounted on\\n/dev/x 1 1 ${freeKb} 1%% /\\n'`);
    script(path.join(bin, "du"), `printf '${builtKb}\\t%s\\n' "$2"`);
    if (builtKb > 0) mkdirSync(path.join(tree, "build/ci"), { recursive: true });
    const run = spawnSync("bash", [path.join(tree, "scripts/test.sh")], {
      encoding: "utf8",
      env: { ...process.env, PATH: `${bin}:${process.env.PATH}` },
    });
    return { status: run.status, stderr: run.stderr, started: existsSync(started) };
  } finally {
    rmSync(tree, { recursive: true, force: true });
  }
}

test("a disk without room for the builds and tests is refused before anything starts, saying how much they need", () => {
  const run = testIn({ freeKb: 3 * GB, builtKb: 0 });
  assert.equal(run.status, 1);
  assert.match(run.stderr, /^scripts\/test\.sh needs about 6 GB of free disk for its builds and tests, and this disk has 3 GB free: free some space and run it again\.$/m);
  assert.equal(run.started, false, "no stage ran");
});

test("enough free disk, or build folders already holding the rest, lets the run start", () => {
  for (const { freeKb, builtKb } of [
    { freeKb: 7 * GB, builtKb: 0 },
    { freeKb: 3 * GB, builtKb: 4 * GB },
  ]) {
    const run = testIn({ freeKb, builtKb });
    assert.equal(run.started, true, `${freeKb} KiB free, ${builtKb} KiB built: ${run.stderr}`);
  }
});
