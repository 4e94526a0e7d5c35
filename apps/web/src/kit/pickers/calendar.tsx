// The month calendar of the date pickers, loaded only when a picker first needs it.
// Days are buttons in a grid with one focusable day; arrows move it, as in a date grid.
import { useEffect, useMemo, useRef, useState, type KeyboardEvent } from "react";
import { cn } from "../cn";
import { ChevronLeftIcon, ChevronRightIcon } from "../icons";
import { inRange, parseLocalDate, toLocalIso } from "./local-date";

export interface CalendarProps {
  /** The day that starts the view (its month is shown first). */
  start?: string | null;
  selected?: { from?: string | null; to?: string | null };
  onSelect: (iso: string) => void;
  min?: string;
  max?: string;
  numberOfMonths?: number;
  locale?: string;
  className?: string;
}

const DAYS_IN_WEEK = 7;

function addDaysLocal(date: Date, days: number): Date {
  const next = new Date(date);
  next.setDate(next.getDate() + days);
  return next;
}

function monthStart(date: Date): Date {
  return new Date(date.getFullYear(), date.getMonth(), 1);
}

function addMonths(date: Date, months: number): Date {
  return new Date(date.getFullYear(), date.getMonth() + months, 1);
}

function monthWeeks(month: Date): Date[][] {
  const first = monthStart(month);
  // Weeks start on Monday.
  const lead = (first.getDay() + 6) % 7;
  let day = addDaysLocal(first, -lead);
  const weeks: Date[][] = [];
  do {
    const week: Date[] = [];
    for (let i = 0; i < DAYS_IN_WEEK; i += 1) {
      week.push(day);
      day = addDaysLocal(day, 1);
    }
    weeks.push(week);
  } while (day.getMonth() === first.getMonth());
  return weeks;
}

export default function Calendar({
  start,
  selected,
  onSelect,
  min,
  max,
  numberOfMonths = 1,
  locale = "en-KE",
  className,
}: CalendarProps) {
  const initial = parseLocalDate(start ?? "") ?? parseLocalDate(max ?? "") ?? new Date();
  const [view, setView] = useState(() => monthStart(initial));
  const [focused, setFocused] = useState(() => toLocalIso(initial));
  const grid = useRef<HTMLDivElement>(null);
  const moved = useRef(false);

  const monthNames = useMemo(() => {
    const format = new Intl.DateTimeFormat(locale, { month: "long" });
    return Array.from({ length: 12 }, (_, i) => format.format(new Date(2000, i, 1)));
  }, [locale]);
  const weekdayNames = useMemo(() => {
    const format = new Intl.DateTimeFormat(locale, { weekday: "short" });
    return Array.from({ length: 7 }, (_, i) => format.format(new Date(2024, 0, 1 + i)));
  }, [locale]);
  const dayLabel = useMemo(() => new Intl.DateTimeFormat(locale, { day: "numeric", month: "long", year: "numeric" }), [locale]);

  const minYear = parseLocalDate(min ?? "")?.getFullYear() ?? view.getFullYear() - 50;
  const maxYear = parseLocalDate(max ?? "")?.getFullYear() ?? view.getFullYear() + 10;
  const years = Array.from({ length: maxYear - minYear + 1 }, (_, i) => minYear + i);

  useEffect(() => {
    if (!moved.current) return;
    moved.current = false;
    grid.current?.querySelector<HTMLButtonElement>(`[data-day="${focused}"]`)?.focus();
  }, [focused, view]);

  const moveFocus = (iso: string) => {
    const date = parseLocalDate(iso);
    if (!date) return;
    const last = addMonths(view, numberOfMonths);
    if (date < view || date >= last) setView(monthStart(date));
    moved.current = true;
    setFocused(iso);
  };

  const onKeyDown = (event: KeyboardEvent<HTMLButtonElement>, day: Date) => {
    const steps: Record<string, number> = { ArrowLeft: -1, ArrowRight: 1, ArrowUp: -7, ArrowDown: 7 };
    const step = steps[event.key];
    if (step !== undefined) {
      event.preventDefault();
      moveFocus(toLocalIso(addDaysLocal(day, step)));
    } else if (event.key === "PageUp" || event.key === "PageDown") {
      event.preventDefault();
      const target = new Date(day.getFullYear(), day.getMonth() + (event.key === "PageUp" ? -1 : 1), 1);
      moveFocus(toLocalIso(target));
    }
  };

  const { from, to } = selected ?? {};
  const months = Array.from({ length: numberOfMonths }, (_, i) => addMonths(view, i));
  // After paging months the focused day may be out of view; the first shown day takes the tab stop.
  const focusedDate = parseLocalDate(focused);
  const tabStop =
    focusedDate && focusedDate >= view && focusedDate < addMonths(view, numberOfMonths) ? focused : toLocalIso(view);

  return (
    <div data-slot="calendar" className={cn("flex flex-col gap-3 p-3", className)}>
      <div className="flex items-center justify-between gap-2">
        <button
          type="button"
          aria-label="Previous month"
          className="rounded-md p-1 hover:bg-accent"
          onClick={() => setView(addMonths(view, -1))}
        >
          <ChevronLeftIcon />
        </button>
        <div className="flex gap-1">
          <select
            aria-label="Month"
            className="rounded-md border bg-background px-1 py-0.5 text-sm"
            value={view.getMonth()}
            onChange={(event) => setView(new Date(view.getFullYear(), Number(event.target.value), 1))}
          >
            {monthNames.map((name, i) => (
              <option key={name} value={i}>
                {name}
              </option>
            ))}
          </select>
          <select
            aria-label="Year"
            className="rounded-md border bg-background px-1 py-0.5 text-sm"
            value={view.getFullYear()}
            onChange={(event) => setView(new Date(Number(event.target.value), view.getMonth(), 1))}
          >
            {years.map((year) => (
              <option key={year} value={year}>
                {year}
              </option>
            ))}
          </select>
        </div>
        <button
          type="button"
          aria-label="Next month"
          className="rounded-md p-1 hover:bg-accent"
          onClick={() => setView(addMonths(view, 1))}
        >
          <ChevronRightIcon />
        </button>
      </div>
      <div ref={grid} className="flex gap-4">
        {months.map((month) => (
          <table key={month.getTime()} role="grid" aria-label={`${monthNames[month.getMonth()]} ${month.getFullYear()}`} className="border-collapse">
            <thead>
              <tr>
                {weekdayNames.map((name) => (
                  <th key={name} scope="col" className="size-9 text-xs font-normal text-muted-foreground">
                    {name}
                  </th>
                ))}
              </tr>
            </thead>
            <tbody>
              {monthWeeks(month).map((week) => (
                <tr key={toLocalIso(week[0]!)}>
                  {week.map((day) => {
                    const iso = toLocalIso(day);
                    if (day.getMonth() !== month.getMonth()) return <td key={iso} className="size-9" />;
                    const isSelected = iso === from || iso === to;
                    const between = !!from && !!to && iso > from && iso < to;
                    const enabled = inRange(iso, min, max);
                    return (
                      <td key={iso} role="gridcell" aria-selected={isSelected || undefined} className="p-0">
                        <button
                          type="button"
                          data-day={iso}
                          tabIndex={iso === tabStop ? 0 : -1}
                          disabled={!enabled}
                          aria-label={dayLabel.format(day)}
                          aria-pressed={isSelected}
                          onClick={() => onSelect(iso)}
                          onFocus={() => setFocused(iso)}
                          onKeyDown={(event) => onKeyDown(event, day)}
                          className={cn(
                            "size-9 rounded-md text-sm hover:bg-accent disabled:pointer-events-none disabled:opacity-40",
                            between && "rounded-none bg-accent",
                            isSelected && "bg-primary text-primary-foreground hover:bg-primary",
                          )}
                        >
                          {day.getDate()}
                        </button>
                      </td>
                    );
                  })}
                </tr>
              ))}
            </tbody>
          </table>
        ))}
      </div>
    </div>
  );
}
