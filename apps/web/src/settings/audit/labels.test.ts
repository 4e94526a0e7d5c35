// Every audit action the engine writes has its sentence: the actions are read from the
// engine's own sources, as the first action-shaped text handed to a call that writes an
// audit event (write_audit_log and the helpers that end in it, such as audited_exit),
// or the constant such a call names. An action built from parts is named in the table
// below with the parts' every value.
// @vitest-environment node
import { readdirSync, readFileSync, statSync } from "node:fs";
import path from "node:path";
import { expect, it } from "vitest";
import { ACTION_LABELS } from "./labels";

const ENGINE = path.resolve(__dirname, "../../../../../engine");

// Actions whose text the engine puts together, each with where it does.
const BUILT_ACTIONS: Readonly<Record<string, string>> = {
  "hr.employee.linked": "db/hr/logins/employee_link.cpp",
  "hr.employee.unlinked": "db/hr/logins/employee_link.cpp",
  "hr.leave.adjustment": "db/hr/leave_ledger/ledger_movements.cpp",
  "hr.leave.encashment": "db/hr/leave_ledger/ledger_movements.cpp",
  "hr.leave.exit_settlement": "db/hr/leave_ledger/ledger_movements.cpp",
  "hr.leave.forfeit": "db/hr/leave_ledger/ledger_movements.cpp",
  "hr.leave.opening": "db/hr/leave_ledger/ledger_movements.cpp",
  "hr.leave.reversal": "db/hr/leave_ledger/ledger_movements.cpp",
  "hr.leave.taken": "db/hr/leave_ledger/ledger_movements.cpp",
};

const ACTION_TEXT = /"([a-z][a-z_]*(?:\.[a-zA-Z_-]+)+)"/g;

function engineSources(folder: string): string[] {
  return readdirSync(folder).flatMap((name) => {
    const full = path.join(folder, name);
    if (statSync(full).isDirectory()) return name === "testing" ? [] : engineSources(full);
    return /\.(cpp|hpp)$/.test(name) && !name.endsWith("_test.cpp") ? [full] : [];
  });
}

/** The text between a call's opening parenthesis (at `from`) and its closing one. */
function callArguments(source: string, from: number): string {
  let depth = 1;
  let at = from;
  while (at < source.length && depth > 0) {
    if (source[at] === "(") depth += 1;
    else if (source[at] === ")") depth -= 1;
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
    for (const call of text.matchAll(/\b\w*audit\w*\(/gi)) {
      // The action comes before the detail, which is a record.
      const head = callArguments(text, call.index + call[0].length).split(/core::Json|\{/)[0]!;
      for (const [, action] of head.matchAll(ACTION_TEXT)) actions.set(action!, file);
      for (const [name] of head.matchAll(/\bk\w+/g)) {
        const value = constants.get(name);
        if (value && new RegExp(`^${ACTION_TEXT.source}$`).test(`"${value}"`)) actions.set(value, file);
      }
    }
  }
  for (const [action, file] of Object.entries(BUILT_ACTIONS)) actions.set(action, file);
  return actions;
}

it("has a sentence for every audit action the engine writes", () => {
  const actions = writtenActions();
  expect(actions.size).toBeGreaterThan(250);
  const unsaid = [...actions].filter(([action]) => !Object.hasOwn(ACTION_LABELS, action)).map(([action, file]) => `${action} (${file})`);
  expect(unsaid).toEqual([]);
});

it("finds the actions written through a helper and through a constant", () => {
  const actions = writtenActions();
  for (const action of ["hr.exit.dues_change_seen", "hr.employee.invite_withdrawn", "export.file", "close.taxes_reviewed"]) expect(actions.has(action), action).toBe(true);
});
