// A home card's reads and its failure: a card whose read or drawing fails hides and
// logs the failure with its name, and never takes the page down.
import { Component, type ReactNode } from "react";
import { useQuery, type QueryKey, type UseQueryResult } from "@tanstack/react-query";
import { cn } from "@/kit/cn";
import { Card, CardContent, CardHeader, CardTitle } from "@/kit/ui/card";
import { gatedCall, logTileFailure } from "@/page/reads";

export function useTileQuery<T>(
  tile: string,
  method: string,
  args: unknown[],
  enabled: boolean,
  staleTime?: number,
): UseQueryResult<T> {
  return useQuery({
    queryKey: ["db", method, ...args],
    queryFn: async () => {
      try {
        return await gatedCall<T>(method, ...args);
      } catch (error) {
        logTileFailure(tile, error);
        throw error;
      }
    },
    enabled,
    staleTime,
    meta: { inlineError: true },
  });
}

/**
 * A read shared with the screen it summarises, under that screen's key. A refusal that
 * `expected` names is the card's answer (it is left out) rather than a failure to log.
 */
export function useSharedTileQuery<T>(
  tile: string,
  shared: { queryKey: QueryKey; queryFn?: unknown },
  enabled: boolean,
  expected?: (error: unknown) => boolean,
): UseQueryResult<T> {
  const read = shared.queryFn as () => Promise<T>;
  return useQuery({
    queryKey: shared.queryKey,
    queryFn: async () => {
      try {
        return await read();
      } catch (error) {
        if (!expected?.(error)) logTileFailure(tile, error);
        throw error;
      }
    },
    enabled,
    meta: { inlineError: true },
  });
}

export class TileBoundary extends Component<{ tile: string; children: ReactNode }, { failed: boolean }> {
  override state = { failed: false };

  static getDerivedStateFromError() {
    return { failed: true };
  }

  override componentDidCatch(error: unknown) {
    logTileFailure(this.props.tile, error);
  }

  override render() {
    return this.state.failed ? null : this.props.children;
  }
}

export function HomeCard({
  title,
  action,
  children,
  className,
  tile,
}: {
  title: ReactNode;
  action?: ReactNode;
  children: ReactNode;
  className?: string;
  tile: string;
}) {
  return (
    <Card size="sm" className={cn("gap-3", className)} data-tile={tile}>
      <CardHeader className="flex items-center justify-between px-4">
        <CardTitle className="text-base">{title}</CardTitle>
        {action}
      </CardHeader>
      <CardContent className="px-4">{children}</CardContent>
    </Card>
  );
}
