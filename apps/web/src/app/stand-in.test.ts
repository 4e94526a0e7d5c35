// Routes that still show only their title, as the real route tree has them: no link
// leads to one (the navigation's, the palette's, a built screen's, the home's quick
// actions, the set-up wizard's choices), while an area's own entry in the navigation
// keeps the area on the map as long as some screen of it is built.
import { createMemoryHistory } from "@tanstack/react-router";
import { describe, expect, it, vi } from "vitest";
import { createAppRouter } from "@/app/router";
import { createQueryClient } from "@/engine/query-client";
import { ALL_GRANTS, builtAreas, builtRoutes, routeVisible, type FrameGateContext } from "@/page/gate";
import { planQuickActions } from "@/home/quick-actions";
import type { QuickActionId } from "@/home/home-model";
import { moduleInfo, offeredModules, recommendedBlocks, type ChoiceContext } from "@/onboarding/modules";
import { bottomItems, navSections } from "@/frame/nav";
import { matchPages } from "@/frame/palette-pages";
import { hubTiles } from "@/accountant/accountant-links";
import { NAMED_SCREENS } from "@/notify/screen-links";

vi.mock("@/wasm/core", () => import("@/kit/test/fake-core"));

const router = createAppRouter(createQueryClient(), createMemoryHistory());
const gate: FrameGateContext = {
  modules: {},
  grants: ALL_GRANTS,
  grantsLoading: false,
  branchRestricted: false,
  built: builtRoutes(router),
  areaBuilt: builtAreas(router),
};
const shows = (path: string) => routeVisible(path, gate);

describe("routes still showing their title", () => {
  it.each([
    ["/", true],
    ["/money", true],
    ["/money/import", true],
    ["/settings/etims", true],
    ["/accountant/journal", true],
    ["/money/reconcile", true],
    ["/money/review", true],
    ["/invoices", true],
    ["/invoices/new", true],
    ["/invoices/INV-7", true],
    ["/bills/new", true],
    ["/bills/capture", true],
    ["/settings/extensions", true],
    ["/x/x.fleet.trip", true],
    ["/invoices?tab=quotes", true],
    ["/nowhere/at/all", false],
  ])("a link to %s is offered: %s", (path, offered) => {
    expect(shows(path)).toBe(offered);
  });

  it("keeps them out of the sidebar's inner entries and the palette", () => {
    const sidebar = navSections({ gate, pathname: "/", packId: "ke", hasEmployeeHome: false, anyActivePolicy: false, anyRequest: false });
    const entries = sidebar.flatMap((section) => section.items.map((item) => item.id));
    // An inner entry shows once its screen is built.
    expect(entries).toContain("/money/reconcile");
    // An area's own entry stays, so the area is still on the map.
    expect(entries).toEqual(expect.arrayContaining(["/money", "/invoices", "/bills", "/reports", "/settings", "/payroll", "/people"]));
    // The assistant's area is built, so its entry shows.
    expect(entries).toContain("/assistant");
    expect(bottomItems({ gate, openSidebar: () => {} }).map((item) => item.id)).toEqual(["/", "/money", "/invoices", "more"]);
    const titles = ["", "match", "new", "review"].flatMap((query) => matchPages(query, gate).map((page) => page.title));
    for (const title of ["Capture a bill"]) {
      expect(titles).not.toContain(title);
    }
    expect(titles).toEqual(expect.arrayContaining(["Invoices", "New invoice"]));
    expect(matchPages("import", gate).map((page) => page.title)).toEqual(["Import a statement"]);
  });
});

describe("the screens a message names", () => {
  it.each(Object.entries(NAMED_SCREENS))("%s links to a built screen, %s", (_, to) => {
    expect(shows(to)).toBe(true);
  });
});

describe("the home's quick actions", () => {
  const quick = { offers: () => true, moduleOn: () => true, shows, canRecord: true, canQuickAdd: true };
  it.each<[QuickActionId, boolean]>([
    ["payroll", true],
    ["employee", true],
    ["reconcile", true],
    ["paymentRun", true],
    ["leave", true],
    ["recordLeave", true],
  ])("%s is offered: %s", (id, offered) => {
    const plan = planQuickActions([id], quick, false);
    expect([...plan.buttons, ...plan.more].map((action) => action.id)).toEqual(offered ? [id] : []);
  });
});

describe("the set-up wizard's choices", () => {
  const built = builtRoutes(router);
  const team: ChoiceContext = { kind: "shop", size: "mid", branchCount: 2, packId: "ke", built, cloud: true };
  it.each([
    ["a team on the cloud", team],
    ["a team on this device", { ...team, cloud: false }],
  ])("%s is offered and recommended only modules whose screen is built", (_, ctx) => {
    const offered = offeredModules(ctx);
    expect(offered).toEqual(expect.arrayContaining(["payroll", "hr"]));
    for (const id of offered) expect(built(moduleInfo(id)!.opens!)).toBe(true);
    // Leave, attendance and the employee's own screen are built, and need the cloud.
    const cloudOnly = ["self_service", "leave", "attendance"];
    if (ctx.cloud) expect(offered).toEqual(expect.arrayContaining(cloudOnly));
    else for (const id of cloudOnly) expect(offered).not.toContain(id);
    // People's own screens are built: a team is recommended People with or without Payroll.
    const recommended = recommendedBlocks(ctx);
    expect(recommended).toMatchObject({ payroll: true, hr: true, self_service: ctx.cloud, leave: ctx.cloud, attendance: ctx.cloud });
    expect(recommendedBlocks({ ...ctx, packId: "za" })).toMatchObject({ payroll: false, hr: true });
  });
});

describe("the accountant hub's tiles", () => {
  it("offers the built screens, Reconcile among them now that its screen has landed", () => {
    expect(hubTiles({ shows, offers: () => true }).map((tile) => tile.title)).toEqual([
      "Journal",
      "Chart of accounts",
      "Trial balance",
      "Verify books",
      "Reconcile",
      "Practice console",
    ]);
  });
});
