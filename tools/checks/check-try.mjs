#!/usr/bin/env node
// TAVORO_TRY returns from inside a statement expression. Returning from the
// middle of a braced initialiser or an argument list skips the destructors of
// the members or arguments already built (g++ and clang both leak them), so the
// macro may stand only where nothing else is under construction:
//   <declaration> = TAVORO_TRY(...);
//   <target> = TAVORO_TRY(...);
//   TAVORO_TRY(...);
// each possibly after labels, `else` or a control header (`if (...) x = ...;`).
// Prints file:line for every other use and exits 1.
import fs from "node:fs";
import path from "node:path";
import { repoRoot, tokenize, trackedCppFiles } from "./cpp_source.mjs";

export const macro = "TAVORO_TRY";
const opening = new Set(["(", "[", "{"]);
const closing = new Set([")", "]", "}"]);
const assignments = new Set(["=", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "<<=", ">>="]);

// The index of the bracket that closes the one at `open`, or -1.
function matchForward(tokens, open) {
  let depth = 0;
  for (let k = open; k < tokens.length; k++) {
    const t = tokens[k];
    if (t.kind !== "punct") continue;
    if (opening.has(t.text)) depth++;
    else if (closing.has(t.text) && --depth === 0) return k;
  }
  return -1;
}

// The index of the bracket that opens the one at `close`, or -1.
function matchBackward(tokens, close) {
  let depth = 0;
  for (let k = close; k >= 0; k--) {
    const t = tokens[k];
    if (t.kind !== "punct") continue;
    if (closing.has(t.text)) depth++;
    else if (opening.has(t.text) && --depth === 0) return k;
  }
  return -1;
}

// Drops what may stand before a statement: labels, `else`, `do` and control
// headers. Returns the rest of the tokens.
function stripStatementHead(prefix) {
  let p = prefix;
  for (;;) {
    const first = p[0];
    if (!first) return p;
    if (first.text === "else" || first.text === "do") {
      p = p.slice(1);
      continue;
    }
    if (["if", "while", "for", "switch"].includes(first.text)) {
      let open = 1;
      if (p[open]?.text === "constexpr" || p[open]?.text === "!") open++;
      if (p[open]?.text !== "(") return p;
      const close = matchForward(p, open);
      if (close < 0) return p;
      p = p.slice(close + 1);
      continue;
    }
    const colon = p.findIndex((t) => t.text === ":");
    const isLabel =
      colon > 0 &&
      (first.text === "case" ||
        (colon === 1 && first.kind === "word") ||
        (first.text === "default" && colon === 1));
    if (isLabel && !p.slice(0, colon).some((t) => t.text === "?")) {
      p = p.slice(colon + 1);
      continue;
    }
    return p;
  }
}

// Why the use at tokens[at] is refused, or null when it has one of the allowed
// shapes.
export function refusal(tokens, at) {
  if (tokens[at + 1]?.text !== "(") return "without an argument list";
  const close = matchForward(tokens, at + 1);
  if (close < 0) return "with unbalanced brackets after it";

  // Back to the start of the statement: an unmatched "{", or a ";" or "}" at
  // the same depth. An unmatched "(" or "[" means an argument, a condition or a
  // subscript.
  let start = at;
  let enclosing = null;
  for (let k = at - 1; k >= 0; k--) {
    const t = tokens[k];
    if (t.kind === "punct" && (t.text === ";" || t.text === "{" || t.text === "(" || t.text === "[")) {
      enclosing = t.text;
      break;
    }
    if (t.kind === "punct" && t.text === "}") {
      // A lambda's body or a braced initialiser inside the statement
      // (`auto x = Foo{}.y`) is skipped; a block's closing brace ends it.
      const open = matchBackward(tokens, k);
      const before = tokens[open - 1];
      const inExpression =
        open > 0 &&
        (before.text === ")" || before.text === "]" || before.text === "=" ||
          (before.kind === "word" && !["else", "do", "try"].includes(before.text))) &&
        tokens.slice(open, k).every((x) => x.text !== ";");
      if (!inExpression) break;
      k = open;
      start = k;
      continue;
    }
    if (t.kind === "punct" && closing.has(t.text)) {
      const open = matchBackward(tokens, k);
      if (open < 0) return "with unbalanced brackets before it";
      k = open;
    }
    start = k;
  }
  if (enclosing === "(") return "inside an argument list, a condition or a for header";
  if (enclosing === "[") return "inside a subscript";
  const after = tokens[close + 1]?.text;
  if (after !== ";") {
    if (enclosing === "{" && (after === "," || after === "}")) return "inside a braced initialiser";
    return "as part of a larger expression";
  }

  const prefix = stripStatementHead(tokens.slice(start, at));
  if (prefix.length === 0) return null;
  let depth = 0;
  for (const t of prefix) {
    if (opening.has(t.text)) depth++;
    else if (closing.has(t.text)) depth--;
    else if (depth === 0 && t.text === "?") return "as part of a conditional expression";
  }
  const last = prefix[prefix.length - 1];
  if (last.text !== "=") {
    if (assignments.has(last.text) || ["return", "co_return", "throw"].includes(last.text)) {
      return `after "${last.text}"`;
    }
    return "as part of a larger expression";
  }
  depth = 0;
  for (const t of prefix.slice(0, -1)) {
    if (opening.has(t.text)) depth++;
    else if (closing.has(t.text)) depth--;
    else if (depth === 0 && (t.text === "," || assignments.has(t.text)))
      return "as part of a larger expression";
    else if (depth === 0 && ["return", "co_return", "throw"].includes(t.text))
      return `after "${t.text}"`;
  }
  return prefix.length > 1 ? null : "after a bare \"=\"";
}

// Every refused use in one file's text: [{line, reason}].
export function checkText(text) {
  const tokens = tokenize(text);
  const found = [];
  tokens.forEach((t, k) => {
    if (t.kind !== "word" || t.text !== macro) return;
    const reason = refusal(tokens, k);
    if (reason) found.push({ line: t.line, reason });
  });
  return found;
}

export const folders = ["engine", "apps/desktop", "tools", "tests", "bench"];

function main() {
  let failures = 0;
  for (const file of trackedCppFiles(folders)) {
    const text = fs.readFileSync(path.join(repoRoot, file), "utf8");
    if (!text.includes(macro)) continue;
    for (const { line, reason } of checkText(text)) {
      failures++;
      console.error(`${file}:${line}: ${macro} ${reason}`);
    }
  }
  if (failures > 0) {
    console.error(
      `${failures} use${failures === 1 ? "" : "s"} of ${macro} to rewrite: it may stand only as ` +
        `"auto x = ${macro}(...);", "x = ${macro}(...);" or "${macro}(...);". Bind the ` +
        `result to a named variable first: returning from inside an initialiser or an ` +
        `argument list leaks what the expression already built.`,
    );
    process.exit(1);
  }
}

if (import.meta.url === `file://${process.argv[1]}`) main();
