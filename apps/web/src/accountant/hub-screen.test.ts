// The hub's tiles follow the gate: "Reconcile" only while reconciliation is served,
// and no route the gate hides. Against the real route tree: app/stand-in.test.ts.
import { describe, expect, it } from "vitest";
import { hubTiles } from "./accountant-links";

describe("the accountant hub's tiles", () => {
  it("hides Reconcile when saving a reconciliation is not served, and any route the gate hides", () => {
    const titles = (gate: Parameters<typeof hubTiles>[0]) => hubTiles(gate).map((tile) => tile.title);
    expect(titles({ shows: () => true, offers: (method) => method !== "saveReconciliation" })).not.toContain("Reconcile");
    expect(titles({ shows: (path) => path !== "/accountant/journal", offers: () => true })).not.toContain("Journal");
  });
});
