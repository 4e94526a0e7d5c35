// Every audit action the engine writes has its sentence: the engine writes an event only
// through an AuditAction declared where it is written, so the actions are read from the
// engine's own sources as the action-shaped texts in each declaration's braces (its
// members' keys have no dot), or the constant a declaration names its action by.
// @vitest-environment node
import { readdirSync, readFileSync, statSync } from "node:fs";
import path from "node:path";
import { expect, it } from "vitest";
import { ACTION_LABELS } from "@/page/audit/labels";

const ENGINE = path.resolve(__dirname, "../../../../../engine");

const ACTION_TEXT = /"([a-z][a-z_]*(?:\.[a-zA-Z_-]+)+)"/g;

function engineSources(folder: string): string[] {
  return readdirSync(folder).flatMap((name) => {
    const full = path.join(folder, name);
    if (statSync(full).isDirectory()) return name === "testing" ? [] : engineSources(full);
    return /\.(cpp|hpp)$/.test(name) && !name.endsWith("_test.cpp") ? [full] : [];
  });
}

/** The text between a declaration's opening brace (at `from`) and its closing one. */
function braced(source: string, from: number): string {
  let depth = 1;
  let at = from;
  while (at < source.length && depth > 0) {
    if (source[at] === "{") depth += 1;
    else if (source[at] === "}") depth -= 1;
    at += 1;
  }
  return source.slice(from, at - 1);
}

function writtenActions(): Map<string, string> {
  const files = engineSources(ENGINE).map((file) => ({ file: path.relative(ENGINE, file), text: readFileSync(file, "utf8") }));
  const constants = new Map<string, string>();
  for (const { text } of files) {
    for (const [, name, value] of text.matchAll(/\b(k\w+)\s*=\s*"([^"]+)"/g)) constants.set(name!, value!);
  }
  const actions = new Map<string, string>();
  for (const { file, text } of files) {
    for (const declaration of text.matchAll(/\bAuditAction\s+\w+(?:\[\])?\s*(?:=\s*)?\{/g)) {
      const inside = braced(text, declaration.index + declaration[0].length);
      for (const [, action] of inside.matchAll(ACTION_TEXT)) actions.set(action!, file);
      const named = /^\s*(k\w+)\s*,/.exec(inside)?.[1];
      const value = named ? constants.get(named) : undefined;
      if (value && new RegExp(`^${ACTION_TEXT.source}$`).test(`"${value}"`)) actions.set(value, file);
    }
  }
  return actions;
}

it("has a sentence for every audit action the engine writes", () => {
  const actions = writtenActions();
  expect(actions.size).toBeGreaterThan(250);
  const unsaid = [...actions].filter(([action]) => !Object.hasOwn(ACTION_LABELS, action)).map(([action, file]) => `${action} (${file})`);
  expect(unsaid).toEqual([]);
});

it("finds the actions written through a helper, through a constant and by a table of kinds", () => {
  const actions = writtenActions();
  for (const action of ["hr.exit.dues_change_seen", "hr.employee.invite_withdrawn", "export.file", "close.taxes_reviewed", "hr.leave.forfeit", "hr.employee.unlinked"]) expect(actions.has(action), action).toBe(true);
});
