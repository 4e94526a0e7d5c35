// Browser tests picture a whole page only through the harness's fullPageShot. Chromium's
// own full-page capture narrows the window for a moment, and a busy page that renders its
// narrow layout then loses an open list and what was typed into it: a road that passes
// alone fails now and then in the whole run.
import assert from "node:assert/strict";
import { readdirSync, readFileSync } from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { fileURLToPath } from "node:url";

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const FOLDERS = ["apps/web/browser-tests", "tools/web-harness", "tests/ext-packages", "bench/browser"];
// The helper itself, and the pictures kept after a test has already failed.
const ALLOWED = new Set(["tools/web-harness/full-page-shot.mjs", "tools/web-harness/evidence.mjs"]);

function scripts(folder) {
  const found = [];
  for (const entry of readdirSync(path.join(ROOT, folder), { withFileTypes: true, recursive: true })) {
    if (entry.isFile() && /\.m?js$/.test(entry.name)) found.push(path.relative(ROOT, path.join(entry.parentPath, entry.name)));
  }
  return found;
}

test("no browser test takes Chromium's own full-page picture", () => {
  const offenders = [];
  for (const folder of FOLDERS) {
    for (const file of scripts(folder)) {
      if (ALLOWED.has(file) || file.includes("node_modules")) continue;
      readFileSync(path.join(ROOT, file), "utf8")
        .split("\n")
        .forEach((line, index) => {
          if (/fullPage\s*:/.test(line)) offenders.push(`${file}:${index + 1}`);
        });
    }
  }
  assert.deepEqual(offenders, [], "use fullPageShot(page, file) from tools/web-harness");
});
