import { describe, expect, it, vi } from "vitest";
import type { StockLocation } from "./locations";

vi.mock("@/device/businesses", () => ({ activeBusinessId: () => "biz1" }));

const { showsLocationField } = await import("./document-location-field");
const { locationItems } = await import("./location-picker");

const place = (id: string, archived = false): StockLocation => ({ id, kind: "branch", code: id, name: id.toUpperCase(), archived, isDefault: false });

describe("the document location field", () => {
  it.each([
    ["two active locations", { on: true, dimensionsOn: false, active: [place("a"), place("b")] }, true],
    ["one location: nothing to choose", { on: true, dimensionsOn: false, active: [place("a")] }, false],
    ["locations off", { on: false, dimensionsOn: false, active: [place("a"), place("b")] }, false],
    ["dimensions on: the branch says where", { on: true, dimensionsOn: true, active: [place("a"), place("b")] }, false],
  ])("%s", (_case, locations, shown) => {
    expect(showsLocationField(locations)).toBe(shown);
  });
});

describe("the location picker's items", () => {
  it("heads with all locations when asked and keeps an archived choice visible", () => {
    const active = [place("a"), place("b")];
    const all = [...active, place("old", true)];
    expect(locationItems(active, all, null, true).map((item) => item.label)).toEqual(["All locations", "A", "B"]);
    expect(locationItems(active, all, "old", false).map((item) => item.label)).toEqual(["A", "B", "OLD (archived)"]);
  });
});
