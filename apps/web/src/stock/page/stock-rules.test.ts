import { describe, expect, it } from "vitest";
import {
  arrivalMove,
  expiryText,
  filterCounts,
  FILTERS,
  inTransitValue,
  itemRows,
  locationRows,
  moveLine,
  movesForExport,
  pendingEtims,
  rowBadges,
  shownFilters,
  summarise,
  visibleRows,
  whereItIs,
  type LocationStock,
  type StockItem,
  type StockMove,
} from "./stock-rules";

function item(id: string, fields: Partial<StockItem> = {}): StockItem {
  return {
    id,
    name: id,
    unit: "U",
    quantity: 5,
    reserved: 0,
    available: 5,
    cost: 100,
    value: 500,
    costKnown: true,
    trackQuantity: true,
    taxClass: "non_vat",
    archived: false,
    trackBatches: false,
    ...fields,
  };
}

function at(itemId: string, locationId: string, onHand: number, fields: Partial<LocationStock> = {}): LocationStock {
  return {
    itemId,
    itemName: itemId,
    locationId,
    locationName: locationId,
    inTransit: locationId === "stock-in-transit",
    onHand,
    reserved: 0,
    available: onHand,
    averageCost: 100,
    value: onHand * 100,
    reorderLevel: null,
    lowStock: false,
    ...fields,
  };
}

const book = [
  item("oversold", { quantity: -2, value: -200 }),
  item("out", { quantity: 0, value: 0 }),
  item("low", { quantity: 3, reorderLevel: 3, value: 300 }),
  item("fine", { quantity: 9, reorderLevel: 3, value: 900 }),
  item("service", { trackQuantity: false, quantity: 0, value: 0 }),
  item("old", { archived: true, quantity: 0, value: 0 }),
];

describe("the item list", () => {
  const rows = itemRows(book);
  const ids = (filter: Parameters<typeof visibleRows>[1]) => visibleRows(rows, filter, "").map((row) => row.item.id);

  it.each([
    ["all", ["oversold", "out", "low", "fine", "service"]],
    ["low", ["out", "low"]],
    ["oversold", ["oversold"]],
    ["uncounted", ["service"]],
    ["archived", ["old"]],
  ] as const)("the %s filter shows %j and archived items only under Archived", (filter, expected) => {
    expect(ids(filter)).toEqual(expected);
  });

  it("counts each filter, and hides an empty one unless it is chosen", () => {
    const counts = filterCounts(rows);
    expect(counts).toEqual({ all: 5, low: 2, oversold: 1, uncounted: 1, archived: 1 });
    // Each count is what choosing its filter shows.
    for (const filter of FILTERS) expect(counts[filter], filter).toBe(visibleRows(rows, filter, "").length);
    const none = filterCounts(itemRows([item("a")]));
    expect(shownFilters(none, "all")).toEqual(["all"]);
    expect(shownFilters(none, "archived")).toEqual(["all", "archived"]);
  });

  it("sums tracked values, counts live items, and counts oversold and out as low", () => {
    expect(summarise(rows)).toEqual({ value: -200 + 300 + 900, count: 5, low: 3 });
  });

  it.each([
    ["blue 500", ["Blue paint 500ml"]],
    ["BLUE", ["Blue paint 500ml", "Blue paint 1L"]],
    ["  paint   1l ", ["Blue paint 1L"]],
    ["bp-5", ["Blue paint 500ml"]],
    ["red", []],
    ["", ["Blue paint 500ml", "Blue paint 1L"]],
  ])("a search for %j finds %j in names and codes", (search, expected) => {
    const paints = itemRows([item("a", { name: "Blue paint 500ml", sku: "BP-500" }), item("b", { name: "Blue paint 1L", sku: null })]);
    expect(visibleRows(paints, "all", search).map((row) => row.item.name)).toEqual(expected);
  });

  it.each([
    ["oversold", [{ label: "Oversold", look: "destructive" }]],
    ["out", [{ label: "Out", look: "destructive" }]],
    ["low", [{ label: "Low", look: "warning" }]],
    ["fine", []],
    ["service", [{ label: "Not counted", look: "outline" }]],
    ["old", [{ label: "Out", look: "destructive" }, { label: "Archived", look: "secondary" }]],
  ])("the %s item carries %j", (id, expected) => {
    expect(rowBadges(rows.find((row) => row.item.id === id)!)).toEqual(expected);
  });

  it("marks a tracked item without a known cost", () => {
    expect(rowBadges(itemRows([item("x", { costKnown: false })])[0]!)).toEqual([{ label: "No cost: cost of sales 0", look: "outline" }]);
  });
});

describe("one location", () => {
  const items = [item("a"), item("b"), item("service", { trackQuantity: false })];
  const stock = [
    at("a", "shop", 4, { lowStock: true, value: 400 }),
    at("b", "shop", 0),
    at("b", "store", -1, { value: -100 }),
    at("a", "stock-in-transit", 2, { value: 200 }),
    at("service", "shop", 1),
  ];

  it("takes only tracked items held there, at that location's figures", () => {
    const rows = locationRows(items, stock, "shop");
    expect(rows.map((row) => [row.item.id, row.quantity, row.value, row.level])).toEqual([["a", 4, 400, "low"]]);
    expect(locationRows(items, stock, "store").map((row) => row.level)).toEqual(["oversold"]);
  });

  it("values what is in transit and lists where an item is, the most first", () => {
    expect(inTransitValue(stock)).toBe(200);
    expect(whereItIs([...stock, at("a", "store", 9), at("a", "back", 0)], "a").map((row) => row.locationId)).toEqual(["store", "shop", "stock-in-transit"]);
  });
});

function move(fields: Partial<StockMove>): StockMove {
  return { id: "m", seq: 1, itemId: "a", locationId: "shop", date: "2026-03-02", kind: "purchase", quantity: 3, unitCost: 250, balance: 8, note: null, etimsState: null, etimsError: null, ...fields };
}

describe("movement lines", () => {
  const context = { itemName: "Paint", unit: "LTR", day: (date: string) => `[${date}]`, money: (minor: number) => `KSh ${minor / 100}`, location: "Shop" };
  const badges = { pending: "Waiting for KRA", failed: "KRA didn't accept it" };

  it.each([
    [move({ kind: "purchase", note: "From Juma" }), "[2026-03-02] · Bought · Shop · From Juma", 3],
    [move({ kind: "sale", quantity: 2 }), "[2026-03-02] · Sold · Shop", -2],
    [move({ kind: "revalue", quantity: 0, unitCost: 30000 }), "[2026-03-02] · Cost changed: KSh 300 per LTR · Shop", 0],
    [move({ kind: "adjust_out", quantity: 1.5 }), "[2026-03-02] · Count: less · Shop", -1.5],
  ])("reads %#", (given, detail, signed) => {
    const line = moveLine(given, context, badges);
    expect(line.detail).toBe(detail);
    expect(line.signed).toBe(signed);
  });

  it("carries the KRA state and error", () => {
    const line = moveLine(move({ etimsState: "failed", etimsError: "Item code unknown" }), context, badges);
    expect([line.etimsBadge, line.etimsError]).toEqual(["KRA didn't accept it", "Item code unknown"]);
    expect(pendingEtims([move({ etimsState: "pending" }), move({ etimsState: "sent" }), move({ etimsState: "pending" })])).toBe(2);
  });

  it("exports by date, then in the order recorded", () => {
    const list = [move({ id: "c", date: "2026-03-02", seq: 5 }), move({ id: "a", date: "2026-03-01", seq: 9 }), move({ id: "b", date: "2026-03-02", seq: 2 })];
    expect(movesForExport(list).map((entry) => entry.id)).toEqual(["a", "b", "c"]);
  });
});

describe("arriving with ?move=", () => {
  it("opens on the first unarchived tracked item, or not at all", () => {
    const items = [item("old", { archived: true }), item("service", { trackQuantity: false }), item("paint")];
    expect(arrivalMove("count", items)).toEqual({ mode: "count", item: items[2] });
    expect(arrivalMove("in", items.slice(0, 2))).toBeNull();
    expect(arrivalMove(undefined, items)).toBeNull();
  });
});

describe("batch expiry", () => {
  const day = (date: string) => date;
  it.each([
    [{ expiryDate: "2026-03-01", daysLeft: -1, expired: true }, "Expired 2026-03-01"],
    [{ expiryDate: "2026-03-02", daysLeft: 0, expired: false }, "Expires today"],
    [{ expiryDate: "2026-03-03", daysLeft: 1, expired: false }, "Expires 2026-03-03, in 1 day"],
    [{ expiryDate: "2026-04-01", daysLeft: 30, expired: false }, "Expires 2026-04-01, in 30 days"],
    [{ expiryDate: null, daysLeft: null, expired: false }, "No expiry date"],
  ])("%j reads %s", (batch, text) => {
    expect(expiryText(batch, day)).toBe(text);
  });
});
