// The case screens' own rules: which steps a case takes as it stands, what a step, a
// decision and an appeal decision send, and how the employee's steps group into letters.
import { describe, expect, it } from "vitest";
import { appealDecisionInput, decisionInput, lettersOf, stepInput, stepKindsFor, stepTexts } from "./case-rules";
import type { CaseStatus, HrCase, HrCaseStep, StepKind } from "./case-types";

const step = (kind: StepKind, caseId = "c1", onDate = "2026-05-01"): HrCaseStep => ({ caseId, kind, onDate, data: {}, attachmentId: null, employeeVisible: true });
const hrCase = (status: CaseStatus, steps: HrCaseStep[] = []): HrCase => ({
  id: "c1",
  input: { employeeId: "e1", kind: "discipline", category: "Lateness", openedOn: "2026-05-01" },
  status,
  outcome: null,
  warningExpiresOn: null,
  steps,
});

describe("the steps a case takes", () => {
  it.each<[string, HrCase, boolean, number]>([
    ["an open case: no appeal", hrCase("open"), false, 7],
    ["a decided case never appealed: the appeal too", hrCase("decided", [step("decision")]), true, 8],
    ["a decided case appealed once already: no second appeal", hrCase("decided", [step("decision"), step("appeal"), step("appeal_decision")]), false, 7],
    ["an appealed case: no appeal", hrCase("appealed", [step("appeal")]), false, 7],
    ["a closed case: none at all", hrCase("closed"), false, 0],
  ])("%s", (_, given, appeal, count) => {
    const kinds = stepKindsFor(given);
    expect(kinds.includes("appeal")).toBe(appeal);
    expect(kinds).toHaveLength(count);
    // Decisions go through Decide, never as a step.
    expect(kinds).not.toEqual(expect.arrayContaining(["decision"]));
    expect(kinds).not.toEqual(expect.arrayContaining(["appeal_decision"]));
  });
});

describe("what a step sends", () => {
  it.each<[StepKind, boolean, boolean]>([
    ["hearing", true, true],
    ["hearing", false, false],
    ["note", true, false],
    ["witness_statement", true, false],
  ])("a %s the employee may see (%s) goes as visible: %s", (kind, chosen, sent) => {
    const input = stepInput("c1", { kind, onDate: "2026-05-02", title: "", text: "Heard on Monday", employeeVisible: chosen });
    expect(input).toEqual({ caseId: "c1", kind, onDate: "2026-05-02", data: { text: "Heard on Monday" }, attachmentId: null, employeeVisible: sent });
  });

  it("puts a heading first, trimmed, and leaves an empty one out", () => {
    expect(stepInput("c1", { kind: "letter", onDate: "2026-05-02", title: "  Notice ", text: "Come on Friday", employeeVisible: true }).data).toEqual({ title: "Notice", text: "Come on Friday" });
  });
});

describe("what a decision sends", () => {
  it("carries the expiry only with a warning", () => {
    expect(decisionInput("c1", "written_warning", "Late thrice", "2026-11-01")).toEqual({ id: "c1", outcome: "written_warning", note: "Late thrice", warningExpiresOn: "2026-11-01" });
    expect(decisionInput("c1", "suspension", "Late thrice", "2026-11-01")).toEqual({ id: "c1", outcome: "suspension", note: "Late thrice" });
  });

  it.each([
    ["upheld", "final_warning", "2026-12-01", { id: "c1", result: "upheld", note: "r" }],
    ["overturned", "final_warning", "2026-12-01", { id: "c1", result: "overturned", note: "r" }],
    ["varied", "verbal_warning", "2026-12-01", { id: "c1", result: "varied", note: "r", outcome: "verbal_warning", warningExpiresOn: "2026-12-01" }],
    ["varied", "", "", { id: "c1", result: "varied", note: "r" }],
  ] as const)("an appeal %s with %s sends only what it changes", (result, outcome, expires, sent) => {
    expect(appealDecisionInput("c1", result, "r", outcome, expires)).toEqual(sent);
  });
});

describe("a step's texts", () => {
  it("shows its texts and tells the outcome and reasons apart, skipping blanks and other kinds of value", () => {
    expect(stepTexts({ title: "Appeal dismissed", text: "  ", outcome: "written_warning", reasons: "As before", note: 4 })).toEqual({ texts: ["Appeal dismissed"], outcome: "written_warning", reasons: "As before" });
    expect(stepTexts("plain")).toEqual({ texts: [], outcome: null, reasons: null });
  });
});

it("groups the employee's steps into one letter a case, in the order the cases first show", () => {
  const letters = lettersOf([step("allegation", "c2", "2026-01-01"), step("hearing", "c1", "2026-02-01"), step("decision", "c2", "2026-03-01")]);
  expect(letters.map((letter) => [letter.caseId, letter.steps.map((s) => s.kind)])).toEqual([
    ["c2", ["allegation", "decision"]],
    ["c1", ["hearing"]],
  ]);
});
