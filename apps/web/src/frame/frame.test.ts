import { describe, expect, it, vi } from "vitest";
import { ALL_GRANTS, type FrameGateContext } from "@/page/gate";
import { badgeText, bottomItems, capBottomItems, itemActive, navSections, type NavFacts, type NavItem } from "./nav";
import { matchPages, paletteQuery, PALETTE_PAGES } from "./palette-pages";
import { entryPoint, registerEntryPoint } from "@/page/entry-points";
import { quickAddChoices } from "./quick-add";

function gate(modules: Record<string, boolean> = {}, grants: ReadonlySet<string> = ALL_GRANTS): FrameGateContext {
  return { modules, grants, grantsLoading: false, branchRestricted: false };
}

function facts(over: Partial<NavFacts> = {}): NavFacts {
  return {
    gate: gate(),
    pathname: "/",
    packId: "ke",
    hasEmployeeHome: false,
    anyActivePolicy: false,
    anyRequest: false,
    ...over,
  };
}

const ids = (sections: { items: NavItem[] }[]) => sections.flatMap((section) => section.items.map((item) => item.id));

describe("navigation", () => {
  it("drops a switched-off module's items from the sidebar, the bottom bar and the palette at once", () => {
    const off = gate({ sales: false, stock: false });
    const sidebar = ids(navSections(facts({ gate: off })));
    expect(sidebar).not.toContain("/invoices");
    expect(sidebar).not.toContain("/till");
    expect(sidebar).not.toContain("/stock");
    expect(bottomItems({ gate: off, openSidebar: () => {} }).map((item) => item.id)).toEqual(["/", "/money", "more"]);
    const pages = matchPages("", off).concat(matchPages("invoice", off), matchPages("stock", off));
    expect(pages.map((page) => page.to)).not.toContain("/invoices");
    expect(pages.map((page) => page.to)).not.toContain("/stock");
  });

  it("drops a section whose items are all hidden", () => {
    const grants = new Set([...ALL_GRANTS].filter((grant) => grant !== "reports.view" && grant !== "tax.view"));
    const insightsOff = gate({ consolidation: false, assets: false, budgets: false, ai: false }, grants);
    const sections = navSections(facts({ gate: insightsOff }));
    expect(sections.map((section) => section.id)).toEqual(["daily", "setup", "accountant"]);
    // The practice console has no gate of its own, so the accountant tools keep just it.
    expect(sections.at(-1)!.items.map((item) => item.id)).toEqual(["/practice"]);
  });

  it.each([
    ["ke", true, ["/people", "/payroll"]],
    ["za", true, ["/people"]],
    ["ke", false, ["/payroll"]],
    ["ng", false, []],
  ])("pack %s with hr %s shows %j of People and Payroll", (packId, hr, shown) => {
    const sidebar = ids(navSections(facts({ packId, gate: gate({ hr }) })));
    expect(sidebar.filter((id) => id === "/people" || id === "/payroll")).toEqual(shown);
  });

  it.each([
    [undefined, null],
    [0, null],
    [1, "1"],
    [99, "99"],
    [100, "99+"],
  ])("badge of %s reads %s", (count, text) => {
    expect(badgeText(count)).toBe(text);
  });

  it("keeps the bottom bar to five items, warning about the rest", () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const items = Array.from({ length: 7 }, (_, at): NavItem => ({ id: `/p${at}`, label: `P${at}`, icon: "home" }));
    expect(capBottomItems(items).map((item) => item.id)).toEqual(["/p0", "/p1", "/p2", "/p3", "/p4"]);
    expect(warn).toHaveBeenCalledOnce();
    const full = bottomItems({ gate: gate(), openSidebar: () => {}, openQuickAdd: () => {} });
    expect(full.map((item) => item.label)).toEqual(["Home", "Money", "Record", "Sales", "More"]);
    warn.mockRestore();
  });

  it("matches Home exactly, other paths with their sub-paths, and Sales and More by their own lists", () => {
    const [home, money, , sales, more] = bottomItems({ gate: gate(), openSidebar: () => {}, openQuickAdd: () => {} });
    expect([itemActive(home!, "/"), itemActive(home!, "/money")]).toEqual([true, false]);
    expect([itemActive(money!, "/money/review"), itemActive(money!, "/moneyx")]).toEqual([true, false]);
    expect(itemActive(sales!, "/contacts")).toBe(true);
    expect([itemActive(more!, "/x/loans"), itemActive(more!, "/money")]).toEqual([true, false]);
  });
});

describe("search palette pages", () => {
  it("shows eight pages for an empty query and six while typing", () => {
    expect(matchPages("", gate()).map((page) => page.title)).toEqual(PALETTE_PAGES.slice(0, 8).map((page) => page.title));
    expect(matchPages("e", gate())).toHaveLength(6);
  });

  it("finds a page by its keywords alone, after the title matches", () => {
    const titles = matchPages("bank", gate()).map((page) => page.title);
    expect(titles[0]).toBe("Match with bank");
    expect(titles).toContain("Money");
    expect(titles.indexOf("Money")).toBeGreaterThan(0);
    expect(matchPages("tb", gate()).map((page) => page.title)).toEqual(["Trial balance"]);
  });

  it("ranks a title that starts with the query before one that only holds its words", () => {
    expect(matchPages("new bill", gate()).map((page) => page.title)[0]).toBe("New bill");
    expect(matchPages("Cafe\u0301", gate())).toEqual([]);
    expect(matchPages("  PAYROLL ", gate()).map((page) => page.title)).toEqual(["Payroll"]);
  });

  it("cuts the query to 100 characters after trimming", () => {
    expect(paletteQuery(`  ${"a".repeat(101)}  `)).toBe("a".repeat(100));
    expect(paletteQuery("  fuel ")).toBe("fuel");
  });
});

describe("quick add and entry points", () => {
  const none = { record: false, invoice: false, import: false, stock: false };

  it("offers each choice by its method, and recording only once the sheet is plugged in", () => {
    const labels = (allowed: typeof none, open?: () => void) =>
      quickAddChoices(allowed, open, () => {}).map((choice) => choice.label);
    expect(labels({ ...none, record: true })).toEqual([]);
    expect(labels({ ...none, record: true }, () => {})).toEqual(["Record a sale", "Record an expense"]);
    expect(labels({ record: false, invoice: true, import: true, stock: true })).toEqual([
      "New invoice",
      "Import M-PESA statement",
      "Stock in",
      "Count stock",
    ]);
  });

  it("opens the record sheet in the chosen direction and unplugs only its own opener", () => {
    const opened: string[] = [];
    const unplug = registerEntryPoint("recordMoney", (direction) => opened.push(direction));
    quickAddChoices({ ...none, record: true }, entryPoint("recordMoney"), () => {}).forEach((choice) => choice.run());
    expect(opened).toEqual(["in", "out"]);
    const newer = registerEntryPoint("recordMoney", () => {});
    unplug();
    expect(entryPoint("recordMoney")).toBeDefined();
    newer();
    expect(entryPoint("recordMoney")).toBeUndefined();
  });
});
