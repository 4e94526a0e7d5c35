import { describe, expect, it } from "vitest";
import type { ExtSummary } from "@/ext-common/summary";
import { quarantineLine, rowView, shownTabs, switchedOnText } from "./page-rules";

const summary = (over: Partial<ExtSummary> = {}): ExtSummary => ({
  id: "x.fleet", version: "1.0.0", name: "Fleet", summary: "", place: "Stock", enabled: true, uninstalled: false,
  bindingHash: "h", activatedHash: "h", bindingChanged: false, activation: null,
  records: [
    { type: "x.fleet.trip", one: "Trip", many: "Trips", canView: false, canEdit: false },
    { type: "x.fleet.vehicle", one: "Vehicle", many: "Vehicles", canView: true, canEdit: true },
  ],
  roles: {}, quarantined: 0, ...over,
});

const all = { manage: true, offers: () => true };

describe("an installed extension's row", () => {
  it("opens the first list the caller may view, and offers remove and the switch to a manager", () => {
    expect(rowView(summary(), all)).toEqual({
      badge: null, shows: "Shows under Stock", quarantine: null, open: "/x/x.fleet.vehicle", remove: true, toggle: true,
    });
    expect(rowView(summary(), { manage: false, offers: () => true })).toMatchObject({ remove: false, toggle: false });
    expect(rowView(summary(), { manage: true, offers: (method) => method !== "extManifest" && method !== "extUninstall" })).toMatchObject({ open: null, remove: false, toggle: true });
  });

  it("while an activation waits: its badge and no switch; else a changed binding's badge", () => {
    expect(rowView(summary({ activation: "pending_approval", bindingChanged: true }), all)).toMatchObject({ badge: "Waiting for a second person's OK", toggle: false });
    expect(rowView(summary({ activation: { state: "pending_approval" } }), all).toggle).toBe(false);
    expect(rowView(summary({ bindingChanged: true }), all).badge).toBe("Settings changed. Switch on again");
  });

  it("follows the place with today's runs, when the host keeps runs and there were some", () => {
    expect([null, 0, 1, 4].map((ran) => rowView(summary(), all, ran).shows)).toEqual([
      "Shows under Stock", "Shows under Stock", "Shows under Stock · Ran once today", "Shows under Stock · Ran 4 times today",
    ]);
  });

  it("counts changes that could not be saved", () => {
    expect([0, 1, 3].map(quarantineLine)).toEqual([null, "1 change from another device couldn't be saved", "3 changes from other devices couldn't be saved"]);
  });
});

describe("the screen", () => {
  it("shows \"What it did\" only where the host keeps runs", () => {
    expect(shownTabs(() => true)).toEqual(["on", "ready", "runs", "removed"]);
    expect(shownTabs((method) => method !== "wfRuns")).toEqual(["on", "ready", "removed"]);
  });

  it("tells a switch-on that took at once from one that waits", () => {
    expect(switchedOnText({ enabled: true, name: "Fleet" })).toBe("Fleet switched on");
    expect(switchedOnText({ enabled: false, name: "Fleet" })).toBe("Sent for a second person's OK");
  });
});
