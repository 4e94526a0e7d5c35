// The open book's money and day texts for the KRA panels: amounts in the
// book's currency, instants read as days in the book's zone.
import { useMemo } from "react";
import { useQuery } from "@tanstack/react-query";
import { BOOK_ZONE_META, bookClock, companyQuery, metaQuery } from "@/books";
import { formatLongDate, makeMoney, type MoneyFormatter } from "@/kit";

export interface BookText {
  money: MoneyFormatter;
  /** The day an instant fell on in the book, as "2 Apr 2026". */
  dayOf(at: string): string;
}

export function useBookText(): BookText {
  const company = useQuery(companyQuery).data;
  const zone = useQuery(metaQuery(BOOK_ZONE_META)).data || null;
  const currency = company?.currency ?? null;
  const packId = company?.packId ?? null;
  return useMemo(() => {
    const clock = bookClock(packId ? { packId } : null, zone);
    return { money: makeMoney(currency), dayOf: (at: string) => formatLongDate(clock.day(at)) };
  }, [currency, packId, zone]);
}
