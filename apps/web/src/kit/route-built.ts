// Whether a path leads to a screen of its own: a route still showing its title only is
// not offered, so no row, button or link leads to an empty page.
import { useCallback } from "react";
import { useRouter } from "@tanstack/react-router";

type RouteLookup = Record<string, { options: { staticData?: { standIn?: boolean } } } | undefined>;

export function useRouteBuilt(): (path: string) => boolean {
  const router = useRouter();
  return useCallback(
    (path: string) => {
      const route = (router.routesByPath as RouteLookup)[path];
      return route !== undefined && route.options.staticData?.standIn !== true;
    },
    [router],
  );
}
