// The hub's tiles follow the gate: "Reconcile" only while reconciliation is served.
import { describe, expect, it } from "vitest";
import { hubTiles } from "./accountant-links";

describe("the accountant hub's tiles", () => {
  it("offers all six when every route and method is open", () => {
    expect(hubTiles({ shows: () => true, offers: () => true }).map((tile) => tile.title)).toEqual([
      "Journal",
      "Chart of accounts",
      "Trial balance",
      "Verify books",
      "Reconcile",
      "Practice console",
    ]);
  });

  it("hides Reconcile when saving a reconciliation is not served, and any route the gate hides", () => {
    const titles = (gate: Parameters<typeof hubTiles>[0]) => hubTiles(gate).map((tile) => tile.title);
    expect(titles({ shows: () => true, offers: (method) => method !== "saveReconciliation" })).not.toContain("Reconcile");
    expect(titles({ shows: (path) => path !== "/accountant/journal", offers: () => true })).not.toContain("Journal");
  });
});
