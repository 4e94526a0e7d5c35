#!/usr/bin/env node
// The include layering of the C++ trees, from the table in cpp-layers.json (its
// "about" says how to read it). Every #include of a tracked C++ file is resolved
// as the compiler would (a quoted name first beside the including file, then
// against the include roots) and checked against the table; system headers are
// checked against their groups. Prints file:line for every include that breaks
// a rule and exits 1.
import fs from "node:fs";
import path from "node:path";
import { repoRoot, trackedCppFiles } from "./cpp_source.mjs";

const includeLine = /^\s*#\s*include\s*([<"])([^>"]+)[>"]/;

function globRegex(pattern) {
  const escaped = pattern.replace(/[.+^${}()|[\]\\]/g, "\\$&").replace(/\*/g, ".*");
  return new RegExp(`^${escaped}$`);
}

function within(file, folder) {
  return file === folder || file.startsWith(`${folder}/`);
}

// The table with its layers sorted longest first, so the first that holds a file
// is the most specific one.
export function loadTable(table) {
  const layers = Object.entries(table.layers).map(([name, rules]) => ({
    name,
    mayInclude: rules.may_include ?? [],
    testMayInclude: rules.test_may_include ?? [],
  }));
  layers.sort((a, b) => b.name.length - a.name.length);
  const groups = Object.entries(table.system_headers ?? {}).map(([name, group]) => ({
    name,
    headers: group.headers.map(globRegex),
    onlyIn: group.only_in,
  }));
  for (const layer of layers) {
    for (const entry of [...layer.mayInclude, ...layer.testMayInclude]) {
      const name = entry.replace(/\/\*\*$/, "");
      if (!table.layers[name]) throw new Error(`layer ${layer.name} names unknown layer ${entry}`);
    }
  }
  const namedRows = table.named_rows ?? [];
  for (const layer of layers) {
    if (!namedRows.some((root) => layer.name.startsWith(`${root}/`))) continue;
    for (const entry of layer.mayInclude) {
      if (entry.endsWith("/**") && namedRows.some((root) => within(root, entry.slice(0, -3)) || within(entry.slice(0, -3), root))) {
        throw new Error(`layer ${layer.name} names ${entry}: its row names the layers it uses one by one`);
      }
    }
  }
  const circle = findCircle(layers);
  if (circle) throw new Error(`the layers include one another in a circle: ${circle.join(" -> ")}`);
  return {
    sources: table.sources,
    roots: table.include_roots,
    testFiles: (table.test_files ?? []).map(globRegex),
    layers,
    groups,
    namedRows,
  };
}

// A circle of may_include among the layers, as the list of names that close it,
// or null. Only a name counts as an edge: a layer and what lies below it (/**)
// are one tree, and no layer names one above it that way.
function findCircle(layers) {
  const byName = new Map(layers.map((layer) => [layer.name, layer]));
  const state = new Map(); // name -> "open" | "done"
  const trail = [];
  const visit = (name) => {
    if (state.get(name) === "done") return null;
    if (state.get(name) === "open") return [...trail.slice(trail.indexOf(name)), name];
    state.set(name, "open");
    trail.push(name);
    for (const entry of byName.get(name)?.mayInclude ?? []) {
      if (entry.endsWith("/**") || !byName.has(entry)) continue;
      const found = visit(entry);
      if (found) return found;
    }
    trail.pop();
    state.set(name, "done");
    return null;
  };
  for (const layer of layers) {
    const found = visit(layer.name);
    if (found) return found;
  }
  return null;
}

// The entries of named rows that none of the layer's own files (tests aside)
// include: [{layer, entry}]. A row names what its layer uses, no more, so the
// table is the picture of who stands on whom.
export function unusedEntries(rules, reached) {
  const unused = [];
  for (const layer of rules.layers) {
    if (!rules.namedRows.some((root) => layer.name.startsWith(`${root}/`))) continue;
    for (const entry of layer.mayInclude) {
      if (!rules.namedRows.some((root) => within(entry, root))) continue;
      if (!reached.get(layer.name)?.has(entry)) unused.push({ layer: layer.name, entry });
    }
  }
  return unused;
}

export function layerOf(rules, file) {
  return rules.layers.find((layer) => within(file, layer.name));
}

// Whether a layer name matches an entry of a may_include or only_in list.
function matches(entry, layerName) {
  if (entry.endsWith("/**")) return within(layerName, entry.slice(0, -3));
  return entry === layerName;
}

// The repository path an include names, "" when none of the places the compiler
// looks holds it, or a list of paths when more than one root does.
export function resolveInclude(rules, from, quote, name, exists) {
  if (quote === '"') {
    const beside = path.posix.normalize(path.posix.join(path.posix.dirname(from), name));
    if (exists(beside)) return beside;
  }
  const found = rules.roots
    .map((root) => path.posix.normalize(path.posix.join(root, name)))
    .filter((candidate) => exists(candidate));
  if (found.length > 1) return found;
  return found[0] ?? "";
}

// Every broken rule in one file: [{line, include, message}]. The layers its
// non-test includes reach are added to reached (layer name -> Set), when given.
export function checkFile(rules, file, text, exists, reached) {
  const problems = [];
  const layer = layerOf(rules, file);
  const lines = text.split("\n");
  if (!layer) {
    return [{ line: 1, include: "", message: "is in no layer of tools/checks/cpp-layers.json" }];
  }
  const isTest = rules.testFiles.some((pattern) => pattern.test(file));
  const allowed = [...layer.mayInclude, ...(isTest ? layer.testMayInclude : [])];
  lines.forEach((lineText, index) => {
    const m = includeLine.exec(lineText);
    if (!m) return;
    const [, quote, name] = m;
    const include = quote === '"' ? `"${name}"` : `<${name}>`;
    const report = (message) => problems.push({ line: index + 1, include, message });
    const target = resolveInclude(rules, file, quote, name, exists);
    if (Array.isArray(target)) {
      report(`is ambiguous: ${target.join(" and ")} both match through the include roots`);
      return;
    }
    if (target === "") {
      if (quote === '"') {
        report("resolves neither beside the file nor against the include roots");
        return;
      }
      const group = rules.groups.find((g) => g.headers.some((h) => h.test(name)));
      if (group && !group.onlyIn.some((entry) => matches(entry, layer.name))) {
        report(
          `is a ${group.name} header, which ${layer.name} may not use ` +
            `(only ${group.onlyIn.join(", ")})`,
        );
      }
      return;
    }
    const targetLayer = layerOf(rules, target);
    if (!targetLayer) {
      report(`reaches ${target}, which is in no layer`);
      return;
    }
    if (targetLayer === layer) return;
    if (reached && !isTest) {
      if (!reached.has(layer.name)) reached.set(layer.name, new Set());
      reached.get(layer.name).add(targetLayer.name);
    }
    if (allowed.some((entry) => matches(entry, targetLayer.name))) return;
    report(
      `reaches ${target} in ${targetLayer.name}, which ${layer.name}` +
        `${isTest ? " (tests included)" : ""} may not include` +
        ` (it may include: ${allowed.length ? allowed.join(", ") : "only itself"})`,
    );
  });
  return problems;
}

function main() {
  const tableFile = path.join(repoRoot, "tools/checks/cpp-layers.json");
  let rules;
  try {
    rules = loadTable(JSON.parse(fs.readFileSync(tableFile, "utf8")));
  } catch (error) {
    console.error(`tools/checks/cpp-layers.json: ${error.message}`);
    process.exit(2);
  }
  const files = trackedCppFiles(rules.sources);
  const tracked = new Set(files);
  // Untracked files count too, so a file being written is checked as it is.
  const exists = (p) => tracked.has(p) || fs.existsSync(path.join(repoRoot, p));
  let failures = 0;
  const reached = new Map();
  for (const file of files) {
    const text = fs.readFileSync(path.join(repoRoot, file), "utf8");
    for (const { line, include, message } of checkFile(rules, file, text, exists, reached)) {
      failures++;
      console.error(`${file}:${line}: ${include ? `${include} ` : ""}${message}`);
    }
  }
  for (const { layer, entry } of unusedEntries(rules, reached)) {
    failures++;
    console.error(`tools/checks/cpp-layers.json: ${layer} names ${entry}, which none of its files include`);
  }
  if (failures > 0) {
    console.error(`${failures} place${failures === 1 ? "" : "s"} break the layering (tools/checks/cpp-layers.json)`);
    process.exit(1);
  }
}

if (import.meta.url === `file://${process.argv[1]}`) main();
