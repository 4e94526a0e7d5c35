// What the C++ checks share: the repository's tracked C++ files, and a small
// tokenizer that knows enough C++ to skip comments, literals and preprocessor
// lines, so a check sees only the code's own words and punctuation.
import { execFileSync } from "node:child_process";
import { fileURLToPath } from "node:url";
import path from "node:path";

export const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");

const cppExtensions = [".cpp", ".hpp", ".h", ".inc", ".cc"];

export function isCppFile(file) {
  return cppExtensions.includes(path.extname(file));
}

// The tracked C++ files below the given folders, relative to the repository root.
export function trackedCppFiles(folders, root = repoRoot) {
  const out = execFileSync("git", ["ls-files", "-z", "--", ...folders], {
    cwd: root,
    encoding: "utf8",
    maxBuffer: 64 * 1024 * 1024,
  });
  return out.split("\0").filter((f) => f !== "" && isCppFile(f));
}

const punctuators = [
  "<<=", ">>=", "->*", "...", "<=>",
  "::", "->", "++", "--", "<<", ">>", "<=", ">=", "==", "!=", "&&", "||",
  "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", ".*", "##",
];

// Tokens of the code: {text, kind, line} with kind "word", "number", "literal"
// or "punct". Comments and preprocessor lines (with their continuations) are
// dropped; string and character literals become one "literal" token each.
export function tokenize(text) {
  const tokens = [];
  let i = 0;
  let line = 1;
  let lineStart = true; // only blanks so far on this line
  const n = text.length;
  const advanceTo = (end) => {
    for (let k = i; k < end; k++) if (text[k] === "\n") line++;
    i = end;
  };
  while (i < n) {
    const c = text[i];
    if (c === "\n") {
      line++;
      i++;
      lineStart = true;
      continue;
    }
    if (c === " " || c === "\t" || c === "\r" || c === "\f" || c === "\v") {
      i++;
      continue;
    }
    if (c === "/" && text[i + 1] === "/") {
      let end = text.indexOf("\n", i);
      if (end < 0) end = n;
      i = end;
      continue;
    }
    if (c === "/" && text[i + 1] === "*") {
      let end = text.indexOf("*/", i + 2);
      end = end < 0 ? n : end + 2;
      advanceTo(end);
      continue;
    }
    if (c === "#" && lineStart) {
      // A preprocessor line, continued by a backslash at the end of a line.
      let k = i;
      while (k < n && text[k] !== "\n") {
        if (text[k] === "\\" && text[k + 1] === "\n") k++;
        else if (text[k] === "\\" && text[k + 1] === "\r" && text[k + 2] === "\n") k += 2;
        k++;
      }
      advanceTo(k);
      continue;
    }
    lineStart = false;
    const startLine = line;
    // Raw string literals: R"delim( ... )delim", with an optional encoding prefix.
    const raw = /^(?:u8|u|U|L)?R"([^()\\\s]{0,16})\(/y;
    raw.lastIndex = 0;
    const rest = text.slice(i, i + 24);
    const rawMatch = raw.exec(rest);
    if (rawMatch) {
      const close = `)${rawMatch[1]}"`;
      let end = text.indexOf(close, i + rawMatch[0].length);
      end = end < 0 ? n : end + close.length;
      const literal = text.slice(i, end);
      advanceTo(end);
      tokens.push({ text: literal, kind: "literal", line: startLine });
      continue;
    }
    const quoted = /^(?:u8|u|U|L)?["']/.exec(rest);
    if (quoted) {
      const quote = quoted[0][quoted[0].length - 1];
      let k = i + quoted[0].length;
      while (k < n && text[k] !== quote && text[k] !== "\n") {
        if (text[k] === "\\") k++;
        k++;
      }
      const literal = text.slice(i, k + 1);
      advanceTo(Math.min(k + 1, n));
      tokens.push({ text: literal, kind: "literal", line: startLine });
      continue;
    }
    if (/[A-Za-z_$]/.test(c)) {
      let k = i + 1;
      while (k < n && /[\w$]/.test(text[k])) k++;
      tokens.push({ text: text.slice(i, k), kind: "word", line: startLine });
      i = k;
      continue;
    }
    if (/\d/.test(c) || (c === "." && /\d/.test(text[i + 1] ?? ""))) {
      // Digits, digit separators, exponents with their signs, suffixes.
      let k = i + 1;
      while (k < n) {
        if (/[\w.]/.test(text[k])) k++;
        else if (text[k] === "'" && /\w/.test(text[k + 1] ?? "")) k += 2;
        else if (/[+-]/.test(text[k]) && /[eEpP]/.test(text[k - 1])) k++;
        else break;
      }
      tokens.push({ text: text.slice(i, k), kind: "number", line: startLine });
      i = k;
      continue;
    }
    const punct = punctuators.find((p) => text.startsWith(p, i)) ?? c;
    tokens.push({ text: punct, kind: "punct", line: startLine });
    i += punct.length;
  }
  return tokens;
}
