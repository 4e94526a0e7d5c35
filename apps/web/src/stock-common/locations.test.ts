import { afterEach, describe, expect, it, vi } from "vitest";
import { resetStorageProbe } from "@/device/storage";
import type { StockLocation } from "./locations";

vi.mock("@/device/businesses", () => ({ activeBusinessId: () => "biz1" }));

const { activeLocations, allLocations, locationName, preferredLocation, readLastLocation, rememberLocation } = await import("./locations");

const place = (id: string, name: string, extra: Partial<StockLocation> = {}): StockLocation => ({
  id,
  kind: "branch",
  code: id.toUpperCase(),
  name,
  archived: false,
  isDefault: false,
  ...extra,
});

const book = [
  place("stock-in-transit", "In transit", { archived: true }),
  place("w", "Westlands shop"),
  place("old", "Athi River", { archived: true }),
  place("m", "Mombasa road", { isDefault: true }),
  place("k", "Karen"),
];

describe("stock locations", () => {
  afterEach(() => {
    vi.restoreAllMocks();
    resetStorageProbe();
    window.localStorage.clear();
  });

  it("orders the default first, then by name, archived ones last and never the in-transit place", () => {
    expect(activeLocations(book).map((location) => location.id)).toEqual(["m", "k", "w"]);
    expect(allLocations(book).map((location) => location.id)).toEqual(["m", "k", "w", "old"]);
  });

  it.each([
    ["w", "Westlands shop"],
    ["stock-in-transit", "In transit"],
    ["gone", "Unknown location"],
    [null, "Unknown location"],
  ])("reads location %j as %j", (id, name) => {
    expect(locationName(book, id)).toBe(name);
  });

  it.each([
    ["the remembered one while active", book, "k", "k"],
    ["the default when the remembered one is archived", book, "old", "m"],
    ["the default when nothing is remembered", book, null, "m"],
    ["the first active one without a default", book.filter((location) => location.id !== "m"), "gone", "k"],
    ["none without an active location", [book[0]!, book[2]!], "old", null],
  ] as const)("prefers %s", (_case, locations, remembered, expected) => {
    expect(preferredLocation(locations, remembered)?.id ?? null).toBe(expected);
  });

  it("remembers a chosen location but never 'all locations'", () => {
    rememberLocation("k");
    rememberLocation(null);
    expect(readLastLocation()).toBe("k");
    expect(preferredLocation(book)?.id).toBe("k");
  });

  it("keeps the choice for the page when storage refuses", () => {
    resetStorageProbe();
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new DOMException("blocked", "SecurityError");
    });
    expect(() => rememberLocation("k")).not.toThrow();
    expect(preferredLocation(book)?.id).toBe("k");
  });
});
