// The book's today and clock for screen tests that run without the engine: a book kept
// in UTC, so the instants a test gives are shown as written.
import type { BookClock } from "@/books/book-clock";
import { formatLongDate } from "@/kit/format";

const wall = (at: string) => {
  const ms = Date.parse(at);
  return Number.isNaN(ms) ? null : new Date(ms).toISOString();
};

export const UTC_CLOCK: BookClock = {
  day: (at) => wall(at)?.slice(0, 10) ?? at.slice(0, 10),
  time: (at) => wall(at)?.slice(11, 16) ?? "",
  moment: (at) => {
    const iso = wall(at);
    return iso ? `${formatLongDate(iso.slice(0, 10))}, ${iso.slice(11, 16)}` : at;
  },
};

export const useBookToday = () => new Date().toISOString().slice(0, 10);
export const useBookClock = () => UTC_CLOCK;
export const useMoment = () => (at: string | null | undefined) => (at && Number.isFinite(Date.parse(at)) ? UTC_CLOCK.moment(at) : "—");
