import { describe, expect, it } from "vitest";
import type { XrRecord } from "@/ext-common/summary";
import { FLEET, TRIP, VEHICLE } from "@/ext-common/test-manifest";
import { listColumns, numericSortKey, recordActions, recordName } from "./list-rules";

const record = (over: Partial<XrRecord> = {}): XrRecord => ({
  id: "01J",
  type: TRIP.type,
  number: "TR-1",
  state: "draft",
  fields: {},
  dims: {},
  createdById: "device-owner",
  createdByName: "Owner",
  createdAt: "2026-01-01T00:00:00Z",
  discarded: false,
  autoApproved: false,
  ...over,
});

const holdsAll = () => true;

describe("a list's columns", () => {
  it("without a view: number, the display field, the next shown fields to four in all, and the stage", () => {
    // Long text, lines and fields a task writes are left out.
    expect(listColumns(FLEET, TRIP).map((column) => column.label)).toEqual(["Number", "Destination", "Trip cost", "Due date", "Km", "Stage"]);
    // Masked and retired details never show; no numbering, no states.
    expect(listColumns(FLEET, VEHICLE).map((column) => column.id)).toEqual(["plate", "seats", "insured", "fuel"]);
  });

  it("with a view: its number, state and field columns, identity fields left out", () => {
    const manifest = {
      ...FLEET,
      views: [
        { id: "board", record: VEHICLE.type, kind: "board" as const, columns: ["fuel"] },
        { id: "list", record: VEHICLE.type, kind: "list" as const, columns: ["number", "owner_pin", "plate", "state", "nothing"] },
      ],
    };
    expect(listColumns(manifest, VEHICLE).map((column) => column.label)).toEqual(["Number", "Plate", "Stage"]);
  });
});

describe("numeric sorting", () => {
  it("orders negative, fractional and large amounts as numbers", () => {
    const values = ["10", "-2.5", "9.99", "-10", "0", "1,000.5", "-0.001", "100000000000000"];
    const sorted = [...values].sort((a, b) => (numericSortKey(a) < numericSortKey(b) ? -1 : 1));
    expect(sorted).toEqual(["-10", "-2.5", "-0.001", "0", "9.99", "10", "1,000.5", "100000000000000"]);
    expect(numericSortKey("")).toBe("");
  });
});

describe("a record's name", () => {
  it.each([
    [{ fields: { destination: "Nakuru" } }, "Nakuru"],
    [{ fields: { destination: "  " } }, "TR-1"],
    [{ number: null }, "Trip"],
  ])("%o is %s", (over, name) => {
    expect(recordName(TRIP, record(over))).toBe(name);
  });
});

describe("what a record offers", () => {
  it("moves by the steps from its state that a person takes, never one an approval or a task takes", () => {
    const sent = recordActions(TRIP, record({ state: "sent" }), holdsAll);
    expect(sent).toEqual({ moves: [], edit: false, discard: null });
    const draft = recordActions(TRIP, record(), holdsAll);
    expect(draft.moves.map((move) => move.action)).toEqual(["send"]);
    expect(draft.edit).toBe(true);
    // The list's own discard step is the discard action, not a move.
    expect(draft.discard?.step?.action).toBe("discard");
  });

  it("asks the step's own permission, else the list's edit", () => {
    const noApprove = (permission: string) => permission !== "x.fleet.approve";
    expect(recordActions(TRIP, record(), noApprove).moves).toEqual([]);
    const noEdit = (permission: string) => permission !== "x.fleet.edit";
    expect(recordActions(TRIP, record(), noEdit)).toMatchObject({ edit: false, discard: null });
  });

  it("a discarded record offers nothing; a list without steps discards plainly while editable", () => {
    expect(recordActions(TRIP, record({ discarded: true }), holdsAll)).toEqual({ moves: [], edit: false, discard: null });
    const vehicle = record({ type: VEHICLE.type, state: null });
    expect(recordActions(VEHICLE, vehicle, holdsAll)).toEqual({ moves: [], edit: true, discard: { step: null } });
    expect(recordActions(VEHICLE, vehicle, () => false)).toEqual({ moves: [], edit: false, discard: null });
  });
});
