import { describe, expect, it } from "vitest";
import { ALL_GRANTS } from "@/page/gate";
import { areaBadges, currentArea, SETTINGS_AREAS, visibleAreas, type AreaFacts, type SettingsAreaId } from "./areas";

const deviceBook: AreaFacts = {
  isCloud: false,
  isOwner: false,
  signedIn: true,
  grants: ALL_GRANTS,
  grantsLoading: false,
  modules: { dimensions: true, stock: true, locations: false },
  kraEnabled: false,
  etimsVisible: false,
  rewardsOpen: false,
  packId: "ke",
  standIn: () => false,
};

const ids = (facts: Partial<AreaFacts>): SettingsAreaId[] => visibleAreas({ ...deviceBook, ...facts }).map((area) => area.id);

describe("settings area gates", () => {
  it("keeps the areas in display order", () => {
    const all = ids({ isCloud: true, isOwner: true, kraEnabled: true, etimsVisible: true, rewardsOpen: true });
    expect(all).toEqual(SETTINGS_AREAS.map((area) => area.id));
  });

  it.each<[string, Partial<AreaFacts>, SettingsAreaId[], SettingsAreaId[]]>([
    ["a device book", {}, [], ["team", "developers", "signIn"]],
    ["cloud books, not an Owner", { isCloud: true }, ["team"], ["developers", "signIn"]],
    ["cloud books, an Owner", { isCloud: true, isOwner: true }, ["team", "developers", "signIn"], []],
    ["signed out", { signedIn: false }, [], ["security"]],
    ["signed in", {}, ["security"], []],
    ["dimensions off", { modules: { dimensions: false } }, ["locations"], ["dimensions"]],
    ["modules not read yet", { modules: null }, [], ["dimensions", "locations"]],
    ["stock off, locations on", { modules: { stock: false, locations: true } }, ["locations"], []],
    ["stock and locations off", { modules: { stock: false, locations: false } }, [], ["locations"]],
    ["without reports.view", { grants: new Set(["stock.view"]) }, ["locations"], ["audit", "dimensions", "extensions"]],
    ["grants still loading", { isCloud: true, grants: new Set(), grantsLoading: true }, ["audit", "extensions", "locations"], []],
    ["rewards open in a Kenyan book", { rewardsOpen: true }, ["rewards"], []],
    ["rewards open in another pack", { rewardsOpen: true, packId: "tz" }, [], ["rewards"]],
    ["services not reporting", {}, [], ["kra", "etims", "rewards"]],
    ["a screen not built yet", { standIn: (path) => path === "/settings/sync" }, ["display"], ["sync"]],
  ])("%s", (_name, facts, shown, hidden) => {
    const visible = ids(facts);
    for (const id of shown) expect(visible).toContain(id);
    for (const id of hidden) expect(visible).not.toContain(id);
  });
});

describe("settings badges", () => {
  it.each([
    [1, undefined],
    [2, "2"],
    [5, "5"],
  ])("%i businesses on the device → %s", (businesses, text) => {
    expect(areaBadges({ businesses, backup: "ok" }).businesses?.text).toBe(text);
  });

  it.each([
    ["first", "Not backed up"],
    ["stale", "Out of date"],
    ["ok", undefined],
    ["quiet", undefined],
    [undefined, undefined],
  ] as const)("backup nudge %s → %s", (backup, text) => {
    expect(areaBadges({ businesses: 1, backup }).backups?.text).toBe(text);
  });

  it("shows the eTIMS state only while the service is on", () => {
    expect(areaBadges({ businesses: 1, backup: "ok", etims: "paused" }).etims).toEqual({ text: "Paused", tone: "warning" });
    expect(areaBadges({ businesses: 1, backup: "ok", etims: "off" }).etims).toBeUndefined();
  });
});

describe("current area", () => {
  const areas = visibleAreas(deviceBook);
  it.each([
    ["/settings/audit", "audit"],
    ["/settings/rewards/guardrails", null],
    ["/settings/businesses", "businesses"],
    ["/settings", null],
  ])("%s → %s", (path, id) => {
    expect(currentArea(path, areas)).toBe(id);
  });
});
