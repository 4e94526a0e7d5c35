// The frame's today of the open book: the books' own rule (the book's zone, else its
// pack's, through the core module), read from the status the frame already holds and
// re-read each minute so a page left open crosses midnight.
import { useEffect, useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { BOOK_ZONE_META, bookToday, metaQuery } from "@/books";
import { statusQuery } from "./status";

const MINUTE_MS = 60_000;

export function useBookToday(): string {
  const company = useQuery(statusQuery).data?.company ?? null;
  const zone = useQuery(metaQuery(BOOK_ZONE_META)).data || null;
  const [now, setNow] = useState(() => new Date());
  useEffect(() => {
    const timer = setInterval(() => setNow(new Date()), MINUTE_MS);
    return () => clearInterval(timer);
  }, []);
  return bookToday(company, zone, now);
}
