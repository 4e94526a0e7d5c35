// The router of the interface: typed routes over the route tree, the query client
// in its context, code preloaded on intent, and the default route-level screens.
import type { QueryClient } from "@tanstack/react-query";
import { createRouter, type RouterHistory } from "@tanstack/react-router";
import { NotFound, RouteError, RoutePending } from "@/app/route-screens";
import { routeTree } from "@/app/routes";

export const ROUTE_PENDING_MS = 400;

export function createAppRouter(queryClient: QueryClient, history?: RouterHistory) {
  return createRouter({
    routeTree,
    context: { queryClient },
    history,
    defaultPreload: "intent",
    // The query cache decides freshness; the router never holds loader data of its own.
    defaultPreloadStaleTime: 0,
    defaultPendingMs: ROUTE_PENDING_MS,
    scrollRestoration: true,
    defaultPendingComponent: RoutePending,
    defaultErrorComponent: RouteError,
    defaultNotFoundComponent: NotFound,
  });
}

export type AppRouter = ReturnType<typeof createAppRouter>;

declare module "@tanstack/react-router" {
  interface Register {
    router: AppRouter;
  }
  interface StaticDataRouteOption {
    title?: string;
    /** The route shows its title only, until a screen of its own lands. */
    standIn?: boolean;
  }
}
