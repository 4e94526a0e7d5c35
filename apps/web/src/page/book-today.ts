// The today of the open book, for the frame and every screen: the books' own rule (the book's zone, else its
// pack's, through the core module), read from the status the frame already holds and
// re-read each minute so a page left open crosses midnight. The book's clock reads
// stored instants by the same zone.
import { useEffect, useMemo, useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { bookClock, type BookClock } from "@/books/book-clock";
import { BOOK_ZONE_META, bookToday, metaQuery } from "@/books/book-reads";
import { statusQuery } from "./status";

const MINUTE_MS = 60_000;

function useBookZone() {
  const company = useQuery(statusQuery).data?.company ?? null;
  const zone = useQuery(metaQuery(BOOK_ZONE_META)).data || null;
  return { company, zone };
}

export function useBookToday(): string {
  const { company, zone } = useBookZone();
  const [now, setNow] = useState(() => new Date());
  useEffect(() => {
    const timer = setInterval(() => setNow(new Date()), MINUTE_MS);
    return () => clearInterval(timer);
  }, []);
  return bookToday(company, zone, now);
}

export function useBookClock(): BookClock {
  const { company, zone } = useBookZone();
  const packId = company?.packId ?? null;
  return useMemo(() => bookClock(packId ? { packId } : null, zone), [packId, zone]);
}

/** An instant as the screens write it, on the book's clock ("5 Mar 2026, 10:11"); none as "—". */
export function useMoment(): (at: string | null | undefined) => string {
  const clock = useBookClock();
  return useMemo(() => (at) => (at && Number.isFinite(Date.parse(at)) ? clock.moment(at) : "—"), [clock]);
}
