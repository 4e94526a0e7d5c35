// What the first routed screen waits for besides the compiled modules: the code
// of the screens the address matches, which needs nothing but the router and is
// loaded as soon as the main module runs, and the book's status, which the guard
// reads before any screen of a book and which needs the engine client. Both are
// on their way, or in, when the router first resolves; the module switches follow
// the status.
import type { QueryClient } from "@tanstack/react-query";
import type { ParsedLocation } from "@tanstack/react-router";
import type { AppRouter } from "@/app/router";
import { startMoneyNowReads } from "@/home/first-card";
import { bookContext } from "@/page/book-context";
import { isPublicPath, isSetupPath } from "@/page/paths";
import { modulesQuery } from "@/page/frame-context";
import { statusQuery } from "@/page/status";

type RouteComponents = Record<string, { options: { component?: { preload?: () => Promise<void> } } } | undefined>;

function loadScreenCode(router: AppRouter, location: ParsedLocation): void {
  for (const match of router.matchRoutes(location)) {
    const route = (router.routesById as unknown as RouteComponents)[match.routeId];
    void route?.options.component?.preload?.().catch(() => undefined);
  }
}

export function loadFirstScreenCode(router: AppRouter): void {
  loadScreenCode(router, router.latestLocation);
}

// `notSetUp`: the device has not seen this business set up, so the guard will
// most likely send it to set-up once the status is in; that screen's code then
// loads beside the read instead of after it.
// `coreReady`: the core module loaded, which the book's today is reckoned by. The
// page's services must have joined (a cloud book's sign-in) and the usage
// telemetry's sink be set (it takes the country pack from the status): every
// read here is one they see.
export function startFirstReads(client: QueryClient, router: AppRouter, notSetUp: () => boolean, coreReady: Promise<unknown>): void {
  const { pathname } = router.latestLocation;
  if (isPublicPath(pathname)) return;
  // A failure stays in the cache for the guard, which reads again.
  void client.prefetchQuery(statusQuery);
  // The frame draws no screen before the module switches: asked for by the frame, they
  // would queue behind every read its screen sends first (the engine answers in turn).
  void client.prefetchQuery(modulesQuery);
  // A cloud member's home depends on the grants their access record brings.
  if (pathname === "/" && !bookContext().isCloud) void startMoneyNowReads(client, coreReady).catch(() => undefined);
  if (!isSetupPath(pathname) && notSetUp()) loadScreenCode(router, router.buildLocation({ to: "/setup" }));
}
