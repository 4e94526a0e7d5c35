// An area's pages for its tests on a scripted engine: the page frame a Kenyan book gives
// them, and the pages under a memory router, so a test opens a path as a user would.
import { QueryClientProvider } from "@tanstack/react-query";
import { render } from "@testing-library/react";
import { createMemoryHistory, createRootRoute, createRouter, Outlet, RouterProvider, type AnyRootRoute, type AnyRoute } from "@tanstack/react-router";
import { queryClient } from "@/engine/query-client";
import { FrameProvider, type FrameData } from "../frame-context";

/** The frame of a Kenyan book named Duka on `today`; `changes` replaces any part of it. */
export function testFrame(today: string, offered: (method: string) => boolean, changes: Partial<FrameData> = {}): FrameData {
  return {
    status: { company: { currency: "KES", packId: "ke", name: "Duka" } } as never,
    today,
    isCloud: false,
    packId: "ke",
    gate: { modules: {}, grants: new Set(), branchRestricted: false, grantsLoading: false },
    modulesReady: true,
    offers: offered,
    shows: () => true,
    counts: undefined,
    quick: {},
    ...changes,
  };
}

/** Renders the routes `pages` makes under a root in `frame`, at `path`; the router is returned. */
export function openPages(frame: FrameData, path: string, pages: (root: AnyRootRoute) => AnyRoute[]) {
  const root = createRootRoute({
    component: () => (
      <FrameProvider value={frame}>
        <Outlet />
      </FrameProvider>
    ),
  });
  const router = createRouter({ routeTree: root.addChildren(pages(root)), history: createMemoryHistory({ initialEntries: [path] }) });
  render(
    <QueryClientProvider client={queryClient}>
      <RouterProvider router={router} />
    </QueryClientProvider>,
  );
  return router;
}
