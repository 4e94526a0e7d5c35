// The book's stock locations, read once through `stockLocations` and shared by every
// stock screen, the settings page and the document location field.
import { useQuery } from "@tanstack/react-query";
import { useMemo } from "react";
import { db, methodServed } from "@/engine/client";
import { useDimensions, useMethodsGranted } from "@/kit";

import {
  activeLocations,
  allLocations,
  defaultLocation,
  locationName,
  preferredLocation,
  type StockLocation,
} from "./locations";

export const STOCK_LOCATIONS_KEY = ["db", "stockLocations"] as const;

export interface StockLocations {
  /** The module `locations` is on and the user may read the locations. */
  on: boolean;
  /** The dimensions module is on: documents then carry a branch of their own. */
  dimensionsOn: boolean;
  /** False while the module switches or the locations are still being read. */
  ready: boolean;
  /** Active locations: default first, then by name. */
  active: StockLocation[];
  /** Active ones, then archived ones; never the in-transit place. */
  all: StockLocation[];
  defaultLocation: StockLocation | null;
  /**
   * Where a new document or transfer starts: the remembered, else the default, else the
   * first; as of the last read of the locations (`preferredLocation` at a press reads the latest choice).
   */
  preferred: StockLocation | null;
  /** A location id as words: its name, "In transit" or "Unknown location". */
  nameOf: (id: string | null | undefined) => string;
  /** Why the read failed (the query cache reports it), or null. */
  error: unknown;
  retry: () => void;
}

export function useStockLocations(): StockLocations {
  const dimensions = useDimensions();
  const granted = useMethodsGranted("stockLocations") && methodServed("stockLocations");
  const on = dimensions.locations && granted;
  const read = useQuery({
    queryKey: STOCK_LOCATIONS_KEY,
    queryFn: async () => ((await db.stockLocations()) ?? []) as StockLocation[],
    enabled: on,
  });
  const rows = read.data;
  return useMemo(() => {
    const list = on ? (rows ?? []) : [];
    return {
      on,
      dimensionsOn: dimensions.on,
      ready: dimensions.ready && (!on || !read.isPending),
      active: activeLocations(list),
      all: allLocations(list),
      defaultLocation: defaultLocation(list),
      preferred: preferredLocation(list),
      nameOf: (id: string | null | undefined) => locationName(list, id),
      error: on ? read.error : null,
      retry: () => void read.refetch(),
    };
    // `read` itself changes on every render; its parts named here are what matter.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [on, rows, dimensions.on, dimensions.ready, read.isPending, read.error]);
}
