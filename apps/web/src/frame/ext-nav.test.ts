import { describe, expect, it } from "vitest";
import { ALL_GRANTS, type FrameGateContext } from "@/page/gate";
import type { ExtSummary } from "@/ext-common/summary";
import { extNavEntries, type ExtNavEntry } from "./ext-nav";
import { navSections, type NavFacts } from "./nav";

function gate(modules: Record<string, boolean> = {}, grants: ReadonlySet<string> = ALL_GRANTS): FrameGateContext {
  return { modules, grants, grantsLoading: false, branchRestricted: false };
}

function sidebar(extEntries: ExtNavEntry[], over: Partial<NavFacts> = {}) {
  const facts: NavFacts = { gate: gate(), pathname: "/", packId: "ke", hasEmployeeHome: false, anyActivePolicy: false, anyRequest: false, extEntries, ...over };
  return navSections(facts).map((section) => ({ id: section.id, items: section.items.map((item) => item.id) }));
}

const entry = (place: string, type = "x.fleet.trip"): ExtNavEntry => ({ place, type, label: "Trips" });

function neighbours(sections: { id: string; items: string[] }[], id: string): [string, string | undefined, string | undefined] {
  const section = sections.find((each) => each.items.includes(id))!;
  const at = section.items.indexOf(id);
  return [section.id, section.items[at - 1], section.items[at + 1]];
}

describe("extension lists in the sidebar", () => {
  it.each([
    ["Home", "daily", "/", "/money"],
    ["Sales", "daily", "/invoices", "/till"],
    ["Purchases", "daily", "/bills", "/contacts"],
    ["Money", "daily", "/money", "/money/reconcile"],
    ["Stock", "daily", "/stock", "/people"],
    ["People", "daily", "/contacts", "/stock"],
    ["Reports", "insights", "/reports", "/group"],
    ["Settings", "setup", "/settings", undefined],
    ["Garage", "daily", "/approvals", undefined],
  ])("place %s goes in %s after %s, before %s", (place, section, before, after) => {
    const sections = sidebar([entry(place)], { pathname: "/approvals" });
    expect(neighbours(sections, "/x/x.fleet.trip")).toEqual([section, before, after]);
  });

  it("goes behind lists already placed after the same anchor", () => {
    const sections = sidebar([entry("Stock", "x.fleet.trip"), entry("Stock", "x.fleet.vehicle"), entry("Sales", "x.shop.order")]);
    const daily = sections.find((section) => section.id === "daily")!.items;
    expect(daily.slice(daily.indexOf("/stock"), daily.indexOf("/stock") + 3)).toEqual(["/stock", "/x/x.fleet.trip", "/x/x.fleet.vehicle"]);
    expect(daily[daily.indexOf("/invoices") + 1]).toBe("/x/x.shop.order");
  });

  it("closes the daily section when the anchor is hidden, even with its whole section gone", () => {
    const grants = new Set([...ALL_GRANTS].filter((grant) => grant !== "reports.view" && grant !== "tax.view"));
    const insightsOff = gate({ consolidation: false, assets: false, budgets: false, ai: false, stock: false }, grants);
    const sections = sidebar([entry("Reports", "x.a.one"), entry("Stock", "x.a.two")], { gate: insightsOff });
    expect(sections.map((section) => section.id)).not.toContain("insights");
    expect(sections.find((section) => section.id === "daily")!.items.slice(-2)).toEqual(["/x/x.a.one", "/x/x.a.two"]);
  });

  it("takes only the types a person may see of packages switched on and not removed", () => {
    const type = (name: string, canView: boolean) => ({ type: `x.${name}`, one: name, many: `${name}s`, canView, canEdit: false });
    const ext = (id: string, enabled: boolean, uninstalled: boolean, records: ExtSummary["records"]) =>
      ({ id, place: "Stock", enabled, uninstalled, records }) as ExtSummary;
    const list = [
      ext("x.on", true, false, [type("on.seen", true), type("on.hidden", false)]),
      ext("x.off", false, false, [type("off.seen", true)]),
      ext("x.gone", true, true, [type("gone.seen", true)]),
    ];
    expect(extNavEntries(list)).toEqual([{ place: "Stock", type: "x.on.seen", label: "on.seens" }]);
  });
});
