// Whether a path leads to a screen of its own, as the router's route tree has it: a
// route still showing only its title is marked a stand-in there.
import { useRouter } from "@tanstack/react-router";
import { useMemo } from "react";

interface MatchedRoute {
  options: { staticData?: { title?: string; standIn?: boolean } };
}

/** What the gate asks of the router: the route a path matches, and every route by its path. */
export interface RouterLike {
  getMatchedRoutes: (pathname: string) => readonly [unknown, unknown, MatchedRoute | undefined];
  routesByPath: Readonly<Record<string, MatchedRoute>>;
}

const isScreen = (route: MatchedRoute | undefined) => route?.options.staticData?.title !== undefined && route.options.staticData.standIn !== true;

/** The router's answer to whether an area holds a screen of its own, at its landing page or deeper. */
export function builtAreas(router: RouterLike): (area: string) => boolean {
  const built = new Set<string>();
  for (const [path, route] of Object.entries(router.routesByPath)) {
    if (isScreen(route)) built.add(`/${path.split("/")[1] ?? ""}`);
  }
  return (area) => built.has(area);
}

/** The router's answer to whether a path leads to a screen of its own: a path no route matches leads nowhere. */
export function builtRoutes(router: Pick<RouterLike, "getMatchedRoutes">): (path: string) => boolean {
  // The route tree does not change while the page lives, and every render of the
  // navigation, cards and lists asks again for the same paths: each is matched once.
  const answers = new Map<string, boolean>();
  return (path) => {
    let built = answers.get(path);
    if (built === undefined) {
      const found = router.getMatchedRoutes(path)[2];
      built = found !== undefined && found.options.staticData?.standIn !== true;
      answers.set(path, built);
    }
    return built;
  };
}

/** The router's answers for a part drawn under it; a part drawn on its own, without a router, counts every route as built. */
export function useRouteBuilt(): { built?: (path: string) => boolean; areaBuilt?: (area: string) => boolean } {
  const router = useRouter({ warn: false }) as unknown as RouterLike | undefined;
  return useMemo(() => (router ? { built: builtRoutes(router), areaBuilt: builtAreas(router) } : {}), [router]);
}
