// The exit screens' own rules: what the start and edit form sends for a reason, how a
// changed figure replaces the one before it, what an exit's standing offers, and which
// exit a person is already leaving by.
import { describe, expect, it } from "vitest";
import { actionsFor, blankForm, exitInput, exitUnderWay, formFromInput, withFigure, type ExitActions, type ExitForm } from "./exit-rules";
import type { Exit, ExitInput, ExitStatus } from "./exit-types";

const redundancy: ExitForm = {
  ...blankForm("2026-06-30"),
  employeeId: "e1",
  reason: "redundancy",
  reasonGiven: true,
  language: " Kiswahili ",
  hearingOn: "2026-05-20",
  labourOfficerNotifiedOn: "2026-05-01",
  selectionBasis: "Last in, first out",
  contactAttempts: "Called on the 3rd\n\n  Letter on the 5th  ",
  representative: "Should not travel",
};

describe("what the exit form sends", () => {
  it("sends only the evidence the reason calls for, trimmed", () => {
    const sent = exitInput(redundancy);
    expect(sent.procedure).toMatchObject({ reasonGiven: true, language: "Kiswahili", hearingOn: "2026-05-20", labourOfficerNotifiedOn: "2026-05-01", selectionBasis: "Last in, first out", contactAttempts: [], showCauseOn: null });
    expect(sent.payee).toBeNull();

    const abandoned = exitInput({ ...redundancy, reason: "abandonment" });
    expect(abandoned.procedure).toMatchObject({ reasonGiven: false, language: null, hearingOn: null, labourOfficerNotifiedOn: null, selectionBasis: null, contactAttempts: ["Called on the 3rd", "Letter on the 5th"] });
  });

  it("pays a dead leaver's estate, and an edit keeps what the form does not show", () => {
    const stored: ExitInput = {
      ...exitInput({ ...redundancy, reason: "death", representative: " Jane Wanjiru " }),
      overrides: [{ field: "salary", value: 100, note: "Agreed" }],
    };
    stored.payee = { kind: "estate", representative: "Jane Wanjiru", documents: ["att-1"] };
    stored.procedure.writtenConsentAttachmentId = "att-2";
    expect(exitInput({ ...redundancy, reason: "death", representative: " Jane Wanjiru " }).payee).toEqual({ kind: "estate", representative: "Jane Wanjiru", documents: [] });

    const edited = exitInput({ ...formFromInput(stored), lastDay: "2026-07-15" }, stored);
    expect(edited).toMatchObject({ lastDay: "2026-07-15", overrides: stored.overrides, payee: stored.payee });
    expect(edited.procedure.writtenConsentAttachmentId).toBe("att-2");

    // Files stored from the form: a new consent replaces the old, documents are added.
    const filed = exitInput(formFromInput(stored), stored, { consentId: "att-4", documentIds: ["att-3"] });
    expect(filed.procedure.writtenConsentAttachmentId).toBe("att-4");
    expect(filed.payee).toEqual({ kind: "estate", representative: "Jane Wanjiru", documents: ["att-1", "att-3"] });
  });
});

it("keeps one override a figure and clears it on reset", () => {
  const input = exitInput(redundancy);
  const once = withFigure(input, "salary", { value: 1000, note: " First " });
  const twice = withFigure(once, "salary", { value: 2000, note: "Second" });
  expect(twice.overrides).toEqual([{ field: "salary", value: 2000, note: "Second" }]);
  expect(withFigure(twice, "salary", null).overrides).toEqual([]);
});

describe("what an exit offers", () => {
  const none: ExitActions = { edit: false, submit: false, settle: false, cancel: false, issue: false };
  it.each<[string, Pick<Exit, "status" | "payrollRunId" | "certificateIssuedOn">, Partial<ExitActions>]>([
    ["a draft: edit, submit, cancel", { status: "draft", payrollRunId: null, certificateIssuedOn: null }, { edit: true, submit: true, cancel: true }],
    ["waiting for approval: cancel, certificate", { status: "submitted", payrollRunId: null, certificateIssuedOn: null }, { cancel: true, issue: true }],
    ["approved: settle, cancel, certificate", { status: "approved", payrollRunId: null, certificateIssuedOn: null }, { settle: true, cancel: true, issue: true }],
    ["approved with its pay run: neither settle nor cancel", { status: "approved", payrollRunId: "r1", certificateIssuedOn: null }, { issue: true }],
    ["settled with the certificate given: nothing", { status: "settled", payrollRunId: "r1", certificateIssuedOn: "2026-07-01" }, {}],
    ["cancelled: nothing", { status: "cancelled", payrollRunId: null, certificateIssuedOn: null }, {}],
  ])("%s", (_, exit, offered) => {
    expect(actionsFor(exit)).toEqual({ ...none, ...offered });
  });
});

describe("the exit a person is already leaving by", () => {
  // Her present spell began on 1 March 2026, when she was rehired.
  const spell = "2026-03-01";
  const exit = (id: string, status: ExitStatus, lastDay: string) => ({ id, status, input: { ...exitInput(redundancy), lastDay } });
  it.each<[string, ReturnType<typeof exit>[], string | undefined]>([
    ["none at all", [], undefined],
    ["a draft only: a second may still start", [exit("x1", "draft", "2026-06-30")], undefined],
    ["cancelled", [exit("x1", "cancelled", "2026-06-30")], undefined],
    ["waiting for approval", [exit("x1", "submitted", "2026-06-30")], "x1"],
    ["approved, beside a cancelled one", [exit("x0", "cancelled", "2026-05-31"), exit("x1", "approved", "2026-06-30")], "x1"],
    ["settled, leaving later this spell", [exit("x1", "settled", "2026-06-30")], "x1"],
    ["settled before the rehire: history", [exit("x1", "settled", "2026-02-28")], undefined],
    ["on the spell's first day", [exit("x1", "submitted", spell)], "x1"],
  ])("%s", (_, exits, id) => {
    expect(exitUnderWay(exits, spell)?.id).toBe(id);
  });
});
