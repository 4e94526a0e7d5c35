// The one gate every link, card and button of the frame and the screens asks before
// it is offered: a route by its module and grant and whether it has a screen of its own yet,
// an engine method by the catalogue, the module switches and whether the engine serves
// it at all.
import { useSyncExternalStore } from "react";
import { METHOD_POLICIES, PERMISSIONS, type Grant } from "@/engine/catalogue";
import { methodAvailable, type MethodContext } from "@/engine/method-policy";

export { builtAreas, builtRoutes, type RouterLike } from "@/kit/route-built";

export interface FrameGateContext extends MethodContext {
  /** The grants are still loading: every route counts as visible, actions still use `grants`. */
  grantsLoading: boolean;
  /** Whether a path leads to a screen of its own; absent, every route counts as built. */
  built?: (path: string) => boolean;
  /** Whether an area (such as "/people") holds any screen of its own; absent, every area does. */
  areaBuilt?: (area: string) => boolean;
}

interface RouteGate {
  module?: string;
  grant?: Grant;
}

/** One row per guarded path; a path without a row is always visible. */
export const ROUTE_GATES: Readonly<Record<string, RouteGate>> = {
  "/bills": { module: "purchases", grant: "purchases.view" },
  "/bills/orders": { module: "purchase_orders", grant: "purchases.view" },
  "/bills/runs": { module: "payment_runs", grant: "money.view" },
  "/bills/withholding": { module: "withholding", grant: "tax.view" },
  "/requests": { module: "requests", grant: "requests.create" },
  "/approvals": { module: "approvals", grant: "approvals.approve" },
  "/assets": { module: "assets", grant: "assets.view" },
  "/budgets": { module: "budgets", grant: "budgets.view" },
  "/money": { grant: "money.view" },
  "/money/reconcile": { module: "reconciliation", grant: "money.view" },
  "/invoices": { module: "sales", grant: "sales.view" },
  "/till": { module: "sales", grant: "sales.edit" },
  "/contacts": { grant: "people.view" },
  "/stock": { module: "stock", grant: "stock.view" },
  "/payroll": { module: "payroll", grant: "payroll.view" },
  "/people": { module: "hr", grant: "hr.view" },
  "/people/discipline": { module: "discipline", grant: "hr.sensitive" },
  "/people/exits": { module: "hr", grant: "hr.view" },
  "/people/performance": { module: "performance", grant: "hr.view" },
  "/people/training": { module: "training", grant: "hr.view" },
  "/people/recruitment": { module: "recruitment", grant: "hr.view" },
  "/people/safety": { module: "safety", grant: "hr.view" },
  "/me": { module: "self_service" },
  "/reports": { grant: "reports.view" },
  "/assistant": { module: "ai" },
  "/tax": { grant: "tax.view" },
  "/accountant/journal": { grant: "reports.view" },
  "/accountant/accounts": { grant: "reports.view" },
  "/accountant/trial-balance": { grant: "reports.view" },
  "/group": { module: "consolidation", grant: "reports.view" },
};

export const ALL_GRANTS: ReadonlySet<string> = new Set(Object.keys(PERMISSIONS));

export function moduleOn(ctx: Pick<MethodContext, "modules">, module: string): boolean {
  return ctx.modules[module] !== false;
}

function gateOpen(path: string, ctx: FrameGateContext): boolean {
  const gate = Object.hasOwn(ROUTE_GATES, path) ? ROUTE_GATES[path] : undefined;
  if (!gate) return true;
  if (gate.module && !moduleOn(ctx, gate.module)) return false;
  return !gate.grant || ctx.grantsLoading || ctx.grants.has(gate.grant);
}

/** Whether a path leads to a screen of its own rather than a route still showing its title. */
export function routeBuilt(path: string, ctx: Pick<FrameGateContext, "built">): boolean {
  return ctx.built?.(path.split(/[?#]/, 1)[0]!) ?? true;
}

/**
 * Whether a link to `path` may be offered: the route `gatePath` names (the path itself
 * by default) passes its module and grant, and the path leads to a screen of its own,
 * so no link, card or button leads to a page that shows only its title.
 */
export function routeVisible(path: string, ctx: FrameGateContext, gatePath = path): boolean {
  return gateOpen(gatePath, ctx) && routeBuilt(path, ctx);
}

/**
 * An area's own entry in the navigation (one part of a path, such as "/invoices") keeps
 * the area on the map while its landing page still shows only its title, as long as some
 * screen of the area is built: an area of title-only pages is left off. An entry deeper
 * in an area follows the rule of every other link.
 */
export function navEntryVisible(path: string, ctx: FrameGateContext): boolean {
  const areaEntry = /^\/[^/]+$/.test(path);
  return areaEntry ? gateOpen(path, ctx) && (ctx.areaBuilt?.(path) ?? true) : routeVisible(path, ctx);
}

// Methods the engine answered with "Unknown database request": their gate stays closed
// for the rest of the page's life.
const closed = new Set<string>();
const closedListeners = new Set<() => void>();
let closedVersion = 0;

export function markMethodClosed(method: string): void {
  if (closed.has(method)) return;
  closed.add(method);
  closedVersion += 1;
  for (const listener of closedListeners) listener();
}

export function resetClosedMethodsForTests(): void {
  closed.clear();
  closedVersion += 1;
}

/** Re-renders when the engine closes another method's gate. */
export function useClosedMethodsVersion(): number {
  return useSyncExternalStore(
    (listener) => {
      closedListeners.add(listener);
      return () => closedListeners.delete(listener);
    },
    () => closedVersion,
  );
}

export function methodOffered(method: string, ctx: FrameGateContext): boolean {
  return !closed.has(method) && methodAvailable(method, ctx);
}

export function allMethodsOffered(methods: readonly string[], ctx: FrameGateContext): boolean {
  return methods.every((method) => methodOffered(method, ctx));
}


/** The modules of `listModules()` as switches by id. */
export function modulesFrom(list: unknown): Record<string, boolean> {
  const switches: Record<string, boolean> = {};
  if (!Array.isArray(list)) return switches;
  for (const row of list as { id?: unknown; enabled?: unknown }[]) {
    if (typeof row.id === "string") switches[row.id] = row.enabled !== false;
  }
  return switches;
}

// The shift swaps take the self-service gate's write form though their module is attendance.
const LEAVER_CLOSED_SWAPS = new Set(["requestShiftSwap", "respondShiftSwap", "withdrawShiftSwap"]);

/**
 * What a leaver's self-service refuses (LEAVER_READ_ONLY): every write of their
 * own space. A leaver still reads their payslips, leave, documents and profile
 * and downloads their data, until the end of February after the year they left.
 */
export function closedToLeaver(method: string): boolean {
  const policy = METHOD_POLICIES[method as keyof typeof METHOD_POLICIES];
  if (policy === undefined || policy.kind !== "Write") return false;
  return policy.module === "self_service" || LEAVER_CLOSED_SWAPS.has(method);
}
