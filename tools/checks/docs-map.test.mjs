// The map in docs/architecture.md stays current with the tree: its table of
// engine domains names every folder of engine/db once, and its table of the
// interface's layers names every layer of apps/web/import-layers.json once,
// each with its purpose, and neither names one the tree no longer has.
import assert from "node:assert/strict";
import { existsSync, readdirSync, readFileSync } from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { fileURLToPath } from "node:url";

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const doc = readFileSync(path.join(ROOT, "docs/architecture.md"), "utf8");

/** The first column of the table under `heading`, each with its purpose. */
function tableRows(heading) {
  const start = doc.indexOf(`\n### ${heading}\n`);
  assert.notEqual(start, -1, `docs/architecture.md has no "### ${heading}"`);
  const section = doc.slice(start + 1).split(/\n#{2,3} /)[0];
  const rows = [];
  for (const line of section.split("\n")) {
    const cells = /^\| `([^`]+)` \| (.*) \|$/.exec(line);
    if (cells) rows.push({ name: cells[1], purpose: cells[2].trim() });
  }
  return rows;
}

function assertNamesOnce(rows, expected, what) {
  const names = rows.map((row) => row.name);
  assert.deepEqual([...names].sort(), [...expected].sort(), `the map's ${what}`);
  for (const row of rows) assert.ok(row.purpose.length > 0, `${row.name} has its purpose`);
}

test("the map names every domain folder of engine/db once", () => {
  const dir = path.join(ROOT, "engine/db");
  const domains = readdirSync(dir, { withFileTypes: true })
    .filter((entry) => entry.isDirectory() && existsSync(path.join(dir, entry.name, "CMakeLists.txt")))
    .map((entry) => entry.name);
  assertNamesOnce(tableRows("What each engine domain owns"), domains, "engine domains");
});

test("the map names every layer and screen area of the interface once", () => {
  const { layers } = JSON.parse(readFileSync(path.join(ROOT, "apps/web/import-layers.json"), "utf8"));
  // The entry module's files sit at the top of src/ rather than in a folder.
  const folders = layers.filter((layer) => layer.name !== "entry").map((layer) => layer.name);
  assertNamesOnce(tableRows("What each interface layer and screen area holds"), folders, "interface layers");
});
