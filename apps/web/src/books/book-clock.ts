// Stored instants as the book reads them: the day and the time of day in the zone the
// books' today rule reads, whatever zone this device is in.
import { formatLongDate } from "@/kit/format";
import { core } from "@/wasm/core";
import { bookToday, type Company } from "./book-reads";

export interface BookClock {
  /** The book's calendar day at the instant: the day its today was then. */
  day(at: string): string;
  /** The instant's time of day in the book's zone, HH:MM. */
  time(at: string): string;
  /** The instant as a screen shows it, "5 Mar 2026, 10:11", in the book's zone. */
  moment(at: string, locale?: string): string;
}

const MINUTE_MS = 60_000;
const DAY_MINUTES = 1440;

function zoneReadable(zone: string, packId: string | null): boolean {
  try {
    core.booksToday(zone, packId);
    return true;
  } catch {
    return false;
  }
}

/**
 * The offset from UTC, in minutes, of a zone known only through the day it gives at
 * an instant: the minutes after a UTC midnight at which its next day begins.
 */
export function offsetFromDays(dayAt: (ms: number) => string, now: Date = new Date()): number {
  const midnight = Date.UTC(now.getUTCFullYear(), now.getUTCMonth(), now.getUTCDate());
  const first = dayAt(midnight);
  let low = 1;
  let high = DAY_MINUTES;
  while (low < high) {
    const mid = (low + high) >> 1;
    if (dayAt(midnight + mid * MINUTE_MS) === first) low = mid + 1;
    else high = mid;
  }
  const minutesAtMidnight = DAY_MINUTES - low;
  const ahead = first === new Date(midnight).toISOString().slice(0, 10);
  return ahead ? minutesAtMidnight : minutesAtMidnight - DAY_MINUTES;
}

/** The book's wall clock at an instant, "YYYY-MM-DDTHH:MM", in a zone known by name. */
function namedWallClock(zone: string): (ms: number) => string {
  const format = new Intl.DateTimeFormat("en-US", {
    timeZone: zone,
    year: "numeric",
    month: "2-digit",
    day: "2-digit",
    hour: "2-digit",
    minute: "2-digit",
    hourCycle: "h23",
  });
  return (ms) => {
    const parts = format.formatToParts(new Date(ms));
    const part = (type: Intl.DateTimeFormatPartTypes) => parts.find((each) => each.type === type)?.value ?? "";
    return `${part("year")}-${part("month")}-${part("day")}T${part("hour")}:${part("minute")}`;
  };
}

/**
 * The book's clock, in the zone its today is read in: its own zone when this device
 * can read it, else its pack's. The core names a pack's zone only through the day it
 * gives, and a pack's zone keeps one offset all year, so that offset is found once;
 * asking the core for each of thousands of rows would take seconds.
 */
export function bookClock(company: Pick<Company, "packId"> | null | undefined, zone: string | null): BookClock {
  const named = zone && zoneReadable(zone, company?.packId ?? null) ? zone : null;
  let wallClock: (ms: number) => string;
  if (named) {
    wallClock = namedWallClock(named);
  } else {
    const offset = offsetFromDays((ms) => bookToday(company, null, new Date(ms))) * MINUTE_MS;
    wallClock = (ms) => new Date(ms + offset).toISOString().slice(0, 16);
  }
  const read = (at: string) => {
    const ms = Date.parse(at);
    return Number.isNaN(ms) ? null : wallClock(ms);
  };
  return {
    day: (at) => read(at)?.slice(0, 10) ?? at.slice(0, 10),
    time: (at) => read(at)?.slice(11, 16) ?? "",
    moment: (at, locale) => {
      const wall = read(at);
      return wall ? `${formatLongDate(wall.slice(0, 10), locale)}, ${wall.slice(11, 16)}` : at;
    },
  };
}
