// The hub's tiles follow the gate: "Reconcile" only while reconciliation is served and
// its screen is built.
import { createMemoryHistory } from "@tanstack/react-router";
import { describe, expect, it, vi } from "vitest";
import { createAppRouter } from "@/app/router";
import { createQueryClient } from "@/engine/query-client";
import { ALL_GRANTS, builtRoutes, routeVisible } from "@/frame/gate";
import { hubTiles } from "./accountant-links";

vi.mock("@/wasm/core", () => import("@/kit/test/fake-core"));

describe("the accountant hub's tiles", () => {
  it("offers the built screens, Reconcile not until its screen lands", () => {
    const built = builtRoutes(createAppRouter(createQueryClient(), createMemoryHistory()));
    const gate = { modules: {}, grants: ALL_GRANTS, grantsLoading: false, branchRestricted: false, built };
    expect(hubTiles({ shows: (path) => routeVisible(path, gate), offers: () => true }).map((tile) => tile.title)).toEqual([
      "Journal",
      "Chart of accounts",
      "Trial balance",
      "Verify books",
      "Practice console",
    ]);
  });

  it("hides Reconcile when saving a reconciliation is not served, and any route the gate hides", () => {
    const titles = (gate: Parameters<typeof hubTiles>[0]) => hubTiles(gate).map((tile) => tile.title);
    expect(titles({ shows: () => true, offers: (method) => method !== "saveReconciliation" })).not.toContain("Reconcile");
    expect(titles({ shows: (path) => path !== "/accountant/journal", offers: () => true })).not.toContain("Journal");
  });
});
