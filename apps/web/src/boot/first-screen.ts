// What the first routed screen waits for besides the compiled modules: the
// book's status, which the guard reads before any screen of a book, and the code
// of the screens the address matches. Started while the core module compiles, so
// the router finds both ready, or on their way, when it first resolves.
import type { QueryClient } from "@tanstack/react-query";
import type { AppRouter } from "@/app/router";
import { isPublicPath } from "@/page/paths";
import { statusQuery } from "@/page/status";

type RouteComponents = Record<string, { options: { component?: { preload?: () => Promise<void> } } } | undefined>;

export function startFirstScreen(client: QueryClient, router: AppRouter): void {
  const { pathname } = router.latestLocation;
  // A failure stays in the cache for the guard, which reads again.
  if (!isPublicPath(pathname)) void client.prefetchQuery(statusQuery);
  for (const match of router.matchRoutes(router.latestLocation)) {
    const route = (router.routesById as unknown as RouteComponents)[match.routeId];
    void route?.options.component?.preload?.().catch(() => undefined);
  }
}
