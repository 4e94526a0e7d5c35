import { expect, it } from "vitest";
import { checkIncident, checkInspection, checkTemplate, closeBlocker, incidentDraft, inspectionDraft, myIncidentDraft, myIncidentInput, templateDraft } from "./safety-rules";
import type { InspectionTemplate } from "./safety-types";

const TODAY = "2026-06-15";

it.each([
  [{ status: "reported", findings: "", openActions: 0 }, "Write down what the investigation found first"],
  [{ status: "investigating", findings: "  ", openActions: 0 }, "Write down what the investigation found first"],
  [{ status: "investigating", findings: "Wet floor", openActions: 1 }, "Finish or cancel the open actions first"],
  [{ status: "investigating", findings: "Wet floor", openActions: 0 }, null],
  [{ status: "closed", findings: "", openActions: 2 }, null],
] as const)("an incident %o closes unless: %s", (incident, blocker) => {
  expect(closeBlocker(incident)).toBe(blocker);
});

it("refuses an incident's fields as the engine would", () => {
  const draft = { ...incidentDraft(undefined, TODAY), location: "Store", description: "Slipped" };
  expect(checkIncident(draft, TODAY)).toEqual({});
  expect(checkIncident({ ...draft, occurredTime: "23:59", daysLost: "366", authorityNotifiedOn: TODAY }, TODAY)).toEqual({});
  expect(checkIncident({ ...draft, location: " ", occurredTime: "7:30", daysLost: "367", occurredOn: "2026-06-16", insurerNotifiedOn: "2026-06-15" }, TODAY)).toEqual({
    location: "Say where it happened",
    occurredTime: "Enter the time as HH:MM",
    daysLost: "Days lost is at most 366",
    occurredOn: "Report incidents that have happened",
    insurerNotifiedOn: "A notice comes on or after the incident date",
  });
  expect(checkIncident({ ...draft, occurredTime: "24:00" }, TODAY)).toEqual({ occurredTime: "Enter the time as HH:MM" });
});

it("sends how an employee was hurt only when they say they were", () => {
  const draft = { ...myIncidentDraft(TODAY), location: " Loading bay ", description: "Box fell", injury: "Bruised foot" };
  expect(myIncidentInput(draft)).toMatchObject({ location: "Loading bay", injured: false, injury: "" });
  expect(myIncidentInput({ ...draft, injured: true })).toMatchObject({ injured: true, injury: "Bruised foot" });
});

it("keeps a checklist's checks one a line, each once and from 1 to 100", () => {
  const draft = { ...templateDraft(undefined, TODAY), name: "Kitchen" };
  expect(checkTemplate({ ...draft, items: "Exits clear\n\n  Extinguisher full " })).toEqual({});
  expect(checkTemplate({ ...draft, items: "Exits clear\n Exits clear " })).toEqual({ items: "Each check appears once" });
  expect(checkTemplate({ ...draft, items: "Exits clear\nexits clear" })).toEqual({});
  expect(checkTemplate({ ...draft, name: "", items: " \n" })).toEqual({ name: "Name the checklist", items: "List 1 to 100 things to check" });
  expect(checkTemplate({ ...draft, items: Array.from({ length: 101 }, (_, n) => `Check ${n}`).join("\n") })).toEqual({ items: "List 1 to 100 things to check" });
});

it("asks a note of each failed check of an inspection", () => {
  const template = { input: { items: ["Exits clear", "Extinguisher full"] } } as InspectionTemplate;
  const draft = { ...inspectionDraft(template, TODAY), inspector: "Wanjiru" };
  expect(draft.results.map((result) => result.ok)).toEqual([true, true]);
  expect(checkInspection(draft, TODAY)).toEqual({});
  const failed = { ...draft, results: [draft.results[0]!, { item: "Extinguisher full", ok: false, note: " " }] };
  expect(checkInspection({ ...failed, doneOn: "2026-06-16", inspector: "" }, TODAY)).toEqual({
    doneOn: "Record an inspection once it is done",
    inspector: "Name who inspected",
    "results.1": "Add a note for each check that failed",
  });
});
