import { describe, expect, it } from "vitest";
import { ranTodayText, runAction, runNames, runRecordText, runsTodayByExt, type WfRun } from "./run-rules";

const run = (extId: string, startedAt: string, id = `${extId}-${startedAt}`): WfRun => ({
  id, extId, workflowId: "tell", number: 1, trigger: "transitioned", recordId: null,
  status: "done", failedStep: null, todo: false, startedAt, error: null, acts: [], heldMinor: null, record: null,
});

// The book's day runs three hours ahead of UTC, so a run at 22:00 UTC is already tomorrow.
const bookDay = (at: string) => new Date(Date.parse(at) + 3 * 3600_000).toISOString().slice(0, 10);
const TODAY = "2027-01-01";

describe("how often an extension ran today", () => {
  it.each([
    ["no runs", [], undefined],
    ["one run", [run("x.fleet", "2027-01-01T08:00:00Z")], "Ran once today"],
    ["many runs", [run("x.fleet", "2027-01-01T09:00:00Z"), run("x.fleet", "2027-01-01T08:00:00Z"), run("x.fleet", "2027-01-01T07:00:00Z")], "Ran 3 times today"],
    ["only yesterday's runs", [run("x.fleet", "2026-12-31T12:00:00Z"), run("x.fleet", "2026-12-31T20:59:00Z")], undefined],
    ["after the book's midnight, before UTC's", [run("x.fleet", "2026-12-31T21:30:00Z")], "Ran once today"],
    ["another extension's runs", [run("x.farm", "2027-01-01T08:00:00Z")], undefined],
  ])("%s", (_name, runs, text) => {
    const count = runsTodayByExt(runs, TODAY, bookDay).get("x.fleet");
    expect(count === undefined ? undefined : ranTodayText(count)).toBe(text);
  });

  it("counts each extension apart, among the newest hundred runs only", () => {
    const newest = Array.from({ length: 100 }, (_, index) => run(index % 4 === 0 ? "x.farm" : "x.fleet", "2027-01-01T10:00:00Z", `r${index}`));
    const older = run("x.farm", "2027-01-01T05:00:00Z", "older");
    const counts = runsTodayByExt([...newest, older], TODAY, bookDay);
    expect(Object.fromEntries(counts)).toEqual({ "x.farm": 25, "x.fleet": 75 });
  });

  it("says nothing for no run", () => {
    expect(ranTodayText(0)).toBeNull();
  });
});

describe("a run's names", () => {
  it("takes the labels of the installed manifest, else the ids", () => {
    const manifest = { name: "Fleet", workflows: [{ id: "tell", label: "Tell the approvers" }, { id: "bare" }] };
    expect(runNames(run("x.fleet", "2027-01-01T08:00:00Z"), manifest)).toEqual({ extension: "Fleet", workflow: "Tell the approvers" });
    expect(runNames({ ...run("x.fleet", "2027-01-01T08:00:00Z"), workflowId: "bare" }, manifest)).toEqual({ extension: "Fleet", workflow: "bare" });
    expect(runNames(run("x.fleet", "2027-01-01T08:00:00Z"), undefined)).toEqual({ extension: "x.fleet", workflow: "tell" });
  });
});

describe("what a person can do with a run", () => {
  it.each([
    ["held, the OK theirs to give", "held", ["approve"], "Give the OK"],
    ["failed, theirs to retry", "failed", ["retry"], "Try again"],
    ["held, the OK not theirs", "held", [], undefined],
    ["failed, the retry not theirs or bound to fail", "failed", [], undefined],
    ["held, offered only a retry", "held", ["retry"], undefined],
    ["done", "done", ["retry", "approve"], undefined],
    ["skipped", "skipped", [], undefined],
  ] as const)("%s", (_name, status, acts, label) => {
    expect(runAction({ status, acts: [...acts] }, () => true)?.label).toBe(label);
  });

  it("offers nothing the host does not serve", () => {
    expect(runAction({ status: "held", acts: ["approve"] }, (method) => method !== "wfApproveRun")).toBeNull();
    expect(runAction({ status: "failed", acts: ["retry"] }, (method) => method !== "wfRetryRun")).toBeNull();
  });
});

describe("the record a run is about", () => {
  const manifest = { records: [{ type: "x.job.claim", label: { one: "Claim", many: "Claims" } }] } as never;
  it.each([
    ["by its list and title", { recordId: "01MB", record: { type: "x.job.claim", title: "300.00" } }, "Claim 300.00"],
    ["a list the manifest lacks", { recordId: "01MB", record: { type: "x.job.other", title: "A-1" } }, "Record A-1"],
    ["with no title", { recordId: "01MB", record: { type: "x.job.claim", title: null } }, "Claim"],
    ["one the member can't open", { recordId: "01MB", record: null }, "A record you can't open"],
    ["about no record", { recordId: null, record: null }, null],
  ] as const)("%s", (_name, run, text) => {
    expect(runRecordText(run, manifest)).toBe(text);
  });
});
