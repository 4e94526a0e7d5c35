// scripts/build.sh run refuses to build the desktop program without the web build it
// embeds; everything else builds as before. The script runs in a copy of its folder
// with CMake stood in for by a recorder, so nothing is built.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { chmodSync, copyFileSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { test } from "node:test";
import { fileURLToPath } from "node:url";

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");

function buildIn({ webBuilt, args }) {
  const tree = mkdtempSync(path.join(tmpdir(), "build-script-"));
  try {
    mkdirSync(path.join(tree, "scripts"));
    copyFileSync(path.join(ROOT, "scripts/build.sh"), path.join(tree, "scripts/build.sh"));
    if (webBuilt) {
      mkdirSync(path.join(tree, "apps/web/dist-desktop"), { recursive: true });
      writeFileSync(path.join(tree, "apps/web/dist-desktop/index.html"), "<!doctype html>");
    }
    const bin = path.join(tree, "bin");
    mkdirSync(bin);
    writeFileSync(path.join(bin, "cmake"), `#!/bin/sh\necho "$@" >> "${path.join(tree, "cmake-calls")}"\n`);
    chmodSync(path.join(bin, "cmake"), 0o755);
    const run = spawnSync("bash", [path.join(tree, "scripts/build.sh"), ...args], {
      encoding: "utf8",
      env: { ...process.env, PATH: `${bin}:${process.env.PATH}`, JOBS: "1" },
    });
    const calls = path.join(tree, "cmake-calls");
    return { status: run.status, stderr: run.stderr, cmake: existsSync(calls) ? readFileSync(calls, "utf8") : "" };
  } finally {
    rmSync(tree, { recursive: true, force: true });
  }
}

test("the program for running is refused without the web build, saying how to build it", () => {
  for (const args of [["run"], ["run", "tavoro"]]) {
    const built = buildIn({ webBuilt: false, args });
    assert.equal(built.status, 1, args.join(" "));
    assert.match(built.stderr, /apps\/web\/dist-desktop holds no build of it\. Build the interface first: scripts\/run\.sh builds it/);
    assert.equal(built.cmake, "", "nothing is configured or built");
  }
});

test("what needs no interface, or has it, builds", () => {
  const cases = [
    { webBuilt: true, args: ["run"], target: "--target tavoro tavoro-call" },
    { webBuilt: false, args: ["run", "tavoro-call"], target: "--target tavoro-call" },
    // The test builds may embed the placeholder page: their tests check the embedding.
    { webBuilt: false, args: ["ci", "tavoro_desktop_lib_tests"], target: "--target tavoro_desktop_lib_tests" },
  ];
  for (const { webBuilt, args, target } of cases) {
    const built = buildIn({ webBuilt, args });
    assert.equal(built.status, 0, `${args.join(" ")}: ${built.stderr}`);
    assert.ok(built.cmake.trimEnd().endsWith(target), built.cmake);
  }
});
