import { describe, expect, it } from "vitest";
import { certificateState, checkCertificate, checkCourse, checkSession, completeBlocker, courseDraft, sessionMarks, withCourse } from "./training-rules";
import type { TrainingCourse } from "./training-types";

const TODAY = "2026-06-15";

describe("a session's steps on a day", () => {
  it.each([
    ["planned, not begun", { status: "planned", startsOn: "2026-06-16" }, ["removed"]],
    ["planned, begun today", { status: "planned", startsOn: TODAY }, ["attended", "absent", "removed"]],
    ["completed: no invitation", { status: "completed", startsOn: "2026-06-01" }, ["attended", "absent", "removed"]],
    ["cancelled: nothing", { status: "cancelled", startsOn: "2026-06-01" }, []],
  ] as const)("%s", (_, session, marks) => {
    expect(sessionMarks(session, TODAY)).toEqual(marks);
  });

  it.each([
    [{ status: "planned", endsOn: TODAY }, null],
    [{ status: "planned", endsOn: "2026-06-16" }, "This session runs until 2026-06-16"],
    [{ status: "completed", endsOn: "2026-06-16" }, null],
  ] as const)("completes from its last day: %o", (session, blocker) => {
    expect(completeBlocker(session, TODAY)).toBe(blocker);
  });
});

it.each([
  [{ archived: true, superseded: false, expiresOn: "2030-01-01" }, "archived"],
  [{ archived: false, superseded: true, expiresOn: "2020-01-01" }, "superseded"],
  [{ archived: false, superseded: false, expiresOn: null }, "current"],
  [{ archived: false, superseded: false, expiresOn: "2026-06-14" }, "expired"],
  [{ archived: false, superseded: false, expiresOn: TODAY }, "expiring"],
  [{ archived: false, superseded: false, expiresOn: "2026-08-14" }, "expiring"],
  [{ archived: false, superseded: false, expiresOn: "2026-08-15" }, "current"],
])("a certificate %o stands %s", (certificate, state) => {
  expect(certificateState(certificate, TODAY)).toBe(state);
});

it("checks the forms as the engine would, in its words", () => {
  expect(checkCourse({ ...courseDraft(), title: " ", validityMonths: "0" })).toEqual({ title: "Name the course", validityMonths: "A certificate stays valid for between 1 and 240 months" });
  expect(checkCourse({ ...courseDraft(), title: "First aid", validityMonths: "240" })).toEqual({});
  const parse = (text: string) => (/^\d+$/.test(text) ? Number(text) * 100 : null);
  expect(checkSession({ courseId: "c1", startsOn: "2026-06-10", endsOn: "2026-06-09", place: "", trainer: "", cost: "-5", note: "" }, parse)).toEqual({
    endsOn: "The session ends on or after the day it starts",
    cost: "Enter a cost of zero or more",
  });
  expect(checkCertificate({ employeeId: "e1", courseId: "", title: "Forklift", issuedOn: "2026-06-16", expiresOn: "2026-06-01" }, TODAY)).toEqual({
    issuedOn: "A certificate is issued today or earlier",
    expiresOn: "A certificate expires after it was issued",
  });
});

it("names a certificate after its course until a title is typed", () => {
  const course = { id: "c1", title: "First aid" } as TrainingCourse;
  const blank = { employeeId: "e1", courseId: "", title: "", issuedOn: TODAY, expiresOn: "" };
  expect(withCourse(blank, course)).toMatchObject({ courseId: "c1", title: "First aid" });
  expect(withCourse({ ...blank, title: "Level 2" }, course)).toMatchObject({ courseId: "c1", title: "Level 2" });
  expect(withCourse({ ...blank, courseId: "c1", title: "First aid" }, undefined)).toMatchObject({ courseId: "", title: "First aid" });
});
