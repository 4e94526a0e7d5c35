// The open book's today: the date in the book's time zone (meta `business.timezone`,
// else its pack's zone), by the engine's own rule. Default dates, periods and "due"
// all start from it, never from the device's calendar.
import { useEffect, useState } from "react";
import { queryOptions, useQuery } from "@tanstack/react-query";
import { db } from "@/engine/client";
import { core } from "@/wasm/core";
import { statusQuery } from "./status";

export const BOOK_ZONE_META = "business.timezone";

export const bookZoneQuery = queryOptions({
  queryKey: ["db", "meta", BOOK_ZONE_META],
  queryFn: async (): Promise<string | null> => {
    const read = db.getMeta as (key: string) => Promise<unknown>;
    const zone = await read(BOOK_ZONE_META);
    return typeof zone === "string" && zone !== "" ? zone : null;
  },
  meta: { inlineError: true },
});

const MINUTE_MS = 60_000;

/** The book's today, re-read each minute so a page left open crosses midnight. */
export function useBookToday(): string {
  const packId = useQuery(statusQuery).data?.company?.packId ?? null;
  const zone = useQuery(bookZoneQuery).data ?? null;
  const [now, setNow] = useState(() => new Date());
  useEffect(() => {
    const timer = setInterval(() => setNow(new Date()), MINUTE_MS);
    return () => clearInterval(timer);
  }, []);
  try {
    return core.booksToday(zone, packId, now);
  } catch {
    // A zone this device cannot read: the pack's zone still gives the book's day.
    return core.booksToday(null, packId, now);
  }
}
