import { describe, expect, it } from "vitest";
import {
  checkDraft,
  checkReceipt,
  filterCounts,
  itemNames,
  listOrder,
  offeredFilters,
  restockSuggestions,
  sharedUnitTotal,
  shownStatus,
  startingFilter,
  transferDate,
  undoableEvent,
  undoLabel,
  STATUS_LOOKS,
  type LocationStockRow,
  type StockTransfer,
  type TransferEvent,
  type TransferLine,
} from "./transfer-rules";

const line = (received: number, quantity = 10): TransferLine => ({ itemId: "rice", quantity, received, inTransit: quantity - received, unitCost: 100 });

let revision = 0;
const event = (id: string, kind: TransferEvent["kind"], extra: Partial<TransferEvent> = {}): TransferEvent => ({
  revision: (revision += 1),
  id,
  kind,
  date: "2026-03-01",
  lines: [],
  reversesId: null,
  note: null,
  effective: true,
  pending: false,
  ...extra,
});

describe("transfer status", () => {
  it.each([
    ["draft", [line(0)], "Draft", "secondary"],
    ["sent", [line(0)], "In transit", "info"],
    ["sent", [line(0), line(4)], "Part received", "warning"],
    ["received", [line(10)], "Received", "success"],
    ["cancelled", [line(0)], "Cancelled", "outline"],
  ] as const)("%s with %j reads %s", (status, lines, label, style) => {
    const look = STATUS_LOOKS[shownStatus({ status, lines: [...lines] })];
    expect([look.label, look.style]).toEqual([label, style]);
  });
});

describe("the undoable event", () => {
  it.each([
    ["a sent transfer undoes the sending", [event("s1", "sent")], [line(0)], "s1"],
    ["a part received one undoes the last receipt", [event("s1", "sent"), event("r1", "received"), event("r2", "received")], [line(6)], "r2"],
    [
      "an undone receipt gives way to the one before",
      [event("s1", "sent"), event("r1", "received"), event("r2", "received"), event("u1", "reversed", { reversesId: "r2" })],
      [line(4)],
      "r1",
    ],
    [
      "with every receipt undone, the sending",
      [event("s1", "sent"), event("r1", "received"), event("u1", "reversed", { reversesId: "r1" })],
      [line(0)],
      "s1",
    ],
    ["a receipt whose claim lost is not undone", [event("s1", "sent"), event("r1", "received", { effective: false })], [line(0)], "s1"],
    [
      "a reversal that lost undid nothing",
      [event("s1", "sent"), event("r1", "received"), event("u1", "reversed", { reversesId: "r1", effective: false })],
      [line(4)],
      "r1",
    ],
    ["received lines but no standing receipt: none", [event("s1", "sent")], [line(4)], null],
    ["a draft sent and undone: none", [event("s1", "sent"), event("u1", "reversed", { reversesId: "s1" })], [line(0)], null],
    ["a cancelled draft: none", [event("c1", "cancelled")], [line(0)], null],
  ])("%s", (_case, events, lines, expected) => {
    expect(undoableEvent({ events, lines })?.id ?? null).toBe(expected);
  });

  it("names the button by what it undoes", () => {
    expect([undoLabel({ kind: "sent" }), undoLabel({ kind: "received" })]).toEqual(["Undo sending", "Undo last receipt"]);
  });

  it("dates a transfer by its latest standing event, and a draft never sent as not sent", () => {
    const events = [event("s1", "sent", { date: "2026-03-01" }), event("r1", "received", { date: "2026-03-04" }), event("u1", "reversed", { reversesId: "r1", date: "2026-03-05" })];
    expect(transferDate({ events })).toBe("2026-03-01");
    expect(transferDate({ events: [] })).toBeNull();
  });
});

const row = (itemId: string, locationId: string, available: number, reorderLevel: number | null, extra: Partial<LocationStockRow> = {}): LocationStockRow => ({
  itemId,
  itemName: itemId,
  locationId,
  inTransit: false,
  onHand: available,
  available,
  reorderLevel,
  lowStock: reorderLevel !== null && available <= reorderLevel,
  ...extra,
});

const ACTIVE = new Set(["a", "b", "c"]);

describe("restock suggestions", () => {
  it("tops a low location up towards twice its level from the one with most spare", () => {
    // Need at b: 2×5 − 1 = 9. Spare: a 12 − 5 = 7, c 20 − 5 = 15 → c gives 9.
    expect(restockSuggestions([row("rice", "a", 12, 5), row("rice", "b", 1, 5), row("rice", "c", 20, 5)], ACTIVE)).toEqual([
      { fromLocationId: "c", toLocationId: "b", lines: [{ itemId: "rice", itemName: "rice", quantity: 9 }] },
    ]);
  });

  it.each([
    ["never takes a source below its own level", [row("rice", "a", 7, 5), row("rice", "b", 0, 5)], [["a", "b", 2]]],
    ["a location with nothing spare is never a source", [row("rice", "a", 5, 5), row("rice", "b", 0, 5)], []],
    ["the in-transit place is no source", [row("rice", "stock-in-transit", 50, 5, { inTransit: true }), row("rice", "b", 0, 5)], []],
    ["an archived location is no source", [row("rice", "gone", 50, 5), row("rice", "b", 0, 5)], []],
    ["without a reorder level nothing is low", [row("rice", "a", 50, null), row("rice", "b", 0, null, { lowStock: true })], []],
    ["a level of zero still asks for one", [row("rice", "a", 3, 0), row("rice", "b", 0, 0)], [["a", "b", 1]]],
    ["below zero counts as empty", [row("rice", "a", 30, 5), row("rice", "b", -4, 5)], [["a", "b", 10]]],
    ["ties go to the smaller location id", [row("rice", "c", 10, 0), row("rice", "a", 10, 0), row("rice", "b", 0, 3)], [["a", "b", 6]]],
    ["quantities keep three decimals", [row("oil", "a", 2.0005, 1), row("oil", "b", 0.25, 0.5)], [["a", "b", 0.75]]],
  ])("%s", (_case, rows, expected) => {
    const got = restockSuggestions(rows, new Set([...ACTIVE, "stock-in-transit"].filter((id) => id !== "gone")));
    expect(got.map((s) => [s.fromLocationId, s.toLocationId, s.lines[0]!.quantity])).toEqual(expected);
  });

  it("shares one source's spare out once, lowest first, and orders by lines then destination", () => {
    const got = restockSuggestions(
      [
        row("rice", "a", 14, 2), // spare 12
        row("rice", "b", 1, 4), // need 7
        row("rice", "c", 0, 4), // need 8, lower: served first
        row("salt", "a", 10, 0),
        row("salt", "c", 0, 2), // need 4
      ],
      ACTIVE,
    );
    expect(got).toEqual([
      { fromLocationId: "a", toLocationId: "c", lines: [{ itemId: "rice", itemName: "rice", quantity: 8 }, { itemId: "salt", itemName: "salt", quantity: 4 }] },
      { fromLocationId: "a", toLocationId: "b", lines: [{ itemId: "rice", itemName: "rice", quantity: 4 }] },
    ]);
  });
});

describe("the list", () => {
  const t = (id: string, status: StockTransfer["status"]) => ({ id, status });

  it("puts open transfers first, then received, then cancelled, the newest of each first", () => {
    const order = listOrder([t("1", "received"), t("2", "draft"), t("3", "cancelled"), t("4", "sent"), t("5", "received")]);
    expect(order.map((x) => x.id)).toEqual(["4", "2", "5", "1", "3"]);
  });

  it("starts at Open while any is open and hides empty filters unless chosen", () => {
    const list = [t("1", "received"), t("2", "sent")];
    const counts = filterCounts(list);
    expect(counts).toEqual({ open: 1, all: 2, received: 1, cancelled: 0 });
    expect(startingFilter(list)).toBe("open");
    expect(startingFilter([t("1", "received")])).toBe("all");
    expect(offeredFilters(counts, "open")).toEqual(["open", "all", "received"]);
    expect(offeredFilters(counts, "cancelled")).toEqual(["open", "all", "received", "cancelled"]);
  });

  it.each([
    [["Rice"], "Rice"],
    [["Rice", "Salt"], "Rice, Salt"],
    [["Rice", "Salt", "Oil", "Tea"], "Rice, Salt and 2 more"],
  ])("names items %j as %j", (names, text) => {
    expect(itemNames(names)).toBe(text);
  });

  it("totals with the unit only when every line shares it", () => {
    expect(sharedUnitTotal([{ quantity: 2.5, unit: "kg" }, { quantity: 1, unit: "kg" }])).toBe("3.5 kg");
    expect(sharedUnitTotal([{ quantity: 2, unit: "kg" }, { quantity: 1, unit: "bag" }])).toBeNull();
  });
});

describe("checks on saving a transfer", () => {
  const lines = (...pairs: [string | null, string][]) => pairs.map(([itemId, quantity]) => ({ itemId, quantity }));
  // Each case also breaks every later check, so the order itself is what passes or fails.
  it.each([
    [{ fromLocationId: null, toLocationId: "b", lines: lines() }, "Choose where the goods go from and to"],
    [{ fromLocationId: "a", toLocationId: "a", lines: lines() }, "Choose two different locations"],
    [{ fromLocationId: "a", toLocationId: "b", lines: lines([null, " "]) }, "Add at least one item"],
    [{ fromLocationId: "a", toLocationId: "b", lines: lines([null, "2"], ["rice", "0"], ["rice", "1"]) }, "Choose an item on every line"],
    [{ fromLocationId: "a", toLocationId: "b", lines: lines(["rice", "0"], ["rice", "1"]) }, "Enter a quantity above zero on every line"],
    [{ fromLocationId: "a", toLocationId: "b", lines: lines(["rice", "2.5"], ["salt", "x"]) }, "Enter a quantity above zero on every line"],
    [{ fromLocationId: "a", toLocationId: "b", lines: lines(["rice", "2"], ["rice", "1"]) }, "Use one line per item"],
  ])("%j → %s", (draft, problem) => {
    expect(checkDraft(draft).problem).toBe(problem);
  });

  it("sends only the filled lines, quantities read", () => {
    expect(checkDraft({ fromLocationId: "a", toLocationId: "b", lines: lines(["rice", "2,5"], [null, ""], ["salt", "1 000"]) })).toEqual({
      problem: null,
      lines: [
        { itemId: "rice", quantity: 2.5 },
        { itemId: "salt", quantity: 1000 },
      ],
    });
  });
});

describe("checks on receiving", () => {
  const lines = (...typed: [number, string][]) => typed.map(([inTransit, text], index) => ({ itemId: `i${index}`, inTransit, typed: text }));
  it.each([
    [lines([2, "abc"], [5, "9"]), "Enter numbers like 12 or 2.5"],
    [lines([2, "2.5"]), "Receive no more than is in transit"],
    [lines([2, "0"], [5, ""]), "Enter what arrived on at least one line"],
  ])("%j → %s", (typed, problem) => {
    expect(checkReceipt(typed).problem).toBe(problem);
  });

  it("sends the lines with a quantity other than zero", () => {
    expect(checkReceipt(lines([2, "2"], [5, "0"], [5, "1.5"]))).toEqual({
      problem: null,
      lines: [
        { itemId: "i0", quantity: 2 },
        { itemId: "i2", quantity: 1.5 },
      ],
    });
  });
});
