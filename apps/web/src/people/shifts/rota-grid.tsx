// The rota week as a grid: a line per person, a cell per day with their shifts, and the
// day marked when it is leave, a rest day or a holiday; the week's planned hours close the
// line, red past the weekly limit. A cell plans a shift; a shift opens it for editing. A
// phone shows one day at a time, each person's shifts that day under their name.
import { memo, useState } from "react";
import { cn, ToggleGroup } from "@/kit";
import { minutesAsHours, type RotaCell, type RotaLine } from "./shift-rules";
import type { Shift, ShiftColour } from "./shift-types";
import { SHIFT_WORDS as WORDS } from "./shift-words";

const CHIP: Record<ShiftColour, string> = {
  slate: "bg-slate-100 text-slate-900 border-slate-300 dark:bg-slate-800 dark:text-slate-100",
  blue: "bg-blue-100 text-blue-900 border-blue-300 dark:bg-blue-900/40 dark:text-blue-100",
  green: "bg-emerald-100 text-emerald-900 border-emerald-300 dark:bg-emerald-900/40 dark:text-emerald-100",
  amber: "bg-amber-100 text-amber-900 border-amber-300 dark:bg-amber-900/40 dark:text-amber-100",
  red: "bg-red-100 text-red-900 border-red-300 dark:bg-red-900/40 dark:text-red-100",
  violet: "bg-violet-100 text-violet-900 border-violet-300 dark:bg-violet-900/40 dark:text-violet-100",
  teal: "bg-teal-100 text-teal-900 border-teal-300 dark:bg-teal-900/40 dark:text-teal-100",
  pink: "bg-pink-100 text-pink-900 border-pink-300 dark:bg-pink-900/40 dark:text-pink-100",
};

/** What a chip shows: a shift, or a shift type drawn as its shifts will be. */
export type ChipLook = Pick<Shift, "label" | "start" | "end" | "colour"> & { state?: Shift["state"] };

export function ShiftChip({ shift, conflicted, onOpen, label }: { shift: ChipLook; conflicted?: boolean; onOpen?: () => void; label?: string }) {
  const text = (
    <>
      {shift.label && <span className="font-semibold">{shift.label} </span>}
      <span className="tabular-nums">
        {shift.start}–{shift.end}
      </span>
    </>
  );
  const className = cn("block w-full rounded border px-1 py-0.5 text-left text-xs whitespace-nowrap", CHIP[shift.colour], conflicted && "ring-2 ring-destructive", shift.state === "removed" && "line-through opacity-60");
  if (!onOpen)
    return (
      <span className={className} data-slot="shift">
        {text}
      </span>
    );
  return (
    <button type="button" className={className} data-slot="shift" aria-label={label} onClick={onOpen}>
      {text}
    </button>
  );
}

function DayMark({ cell }: { cell: RotaCell }) {
  const marks = [cell.leave && WORDS.leave, cell.holiday && WORDS.holiday, cell.rest && WORDS.rest].filter(Boolean);
  if (marks.length === 0) return null;
  return <span className="block text-[11px] text-muted-foreground">{marks.join(" · ")}</span>;
}

interface GridProps {
  lines: readonly RotaLine[];
  days: readonly string[];
  dayLabel: (date: string) => string;
  limit: number;
  conflicted: ReadonlySet<string>;
  onPlan?: (line: RotaLine, date: string) => void;
  onOpen?: (line: RotaLine, shift: Shift) => void;
}

const Line = memo(function Line({ line, conflicted, onPlan, onOpen, limit, dayLabel }: { line: RotaLine } & Omit<GridProps, "lines" | "days">) {
  return (
    <tr className="border-b align-top" data-slot="rota-line" aria-label={line.name}>
      <th scope="row" className="sticky left-0 z-10 max-w-40 truncate bg-background px-2 py-1 text-left text-sm font-medium">
        {line.name}
      </th>
      {line.cells.map((cell) => (
        <td key={cell.date} className={cn("min-w-24 px-1 py-1", (cell.leave || cell.holiday) && "bg-amber-50 dark:bg-amber-950/30", cell.rest && !cell.leave && !cell.holiday && "bg-muted/60")}>
          <div className="flex flex-col gap-1">
            <DayMark cell={cell} />
            {cell.shifts.map((shift) => (
              <ShiftChip
                key={shift.id}
                shift={shift}
                conflicted={conflicted.has(shift.id)}
                label={WORDS.openShift(line.name, dayLabel(cell.date), shift.start, shift.end)}
                onOpen={onOpen ? () => onOpen(line, shift) : undefined}
              />
            ))}
            {onPlan && (
              <button
                type="button"
                className="rounded border border-dashed px-1 text-xs text-muted-foreground hover:bg-accent focus-visible:bg-accent"
                aria-label={WORDS.addShift(line.name, dayLabel(cell.date))}
                onClick={() => onPlan(line, cell.date)}
              >
                +
              </button>
            )}
          </div>
        </td>
      ))}
      <td className={cn("px-2 py-1 text-right text-sm tabular-nums", line.overLimit && "font-semibold text-destructive")} title={line.overLimit ? WORDS.overLimit(minutesAsHours(line.plannedMinutes), minutesAsHours(limit)) : undefined}>
        {minutesAsHours(line.plannedMinutes)}
      </td>
    </tr>
  );
});

export function RotaGrid({ lines, days, dayLabel, limit, conflicted, onPlan, onOpen }: GridProps) {
  return (
    <div className="overflow-x-auto rounded-md border">
      <table className="w-full border-collapse text-sm" aria-label={WORDS.tabs.rota}>
        <thead>
          <tr className="border-b bg-muted/40">
            <th scope="col" className="sticky left-0 z-10 bg-muted px-2 py-1 text-left font-medium">
              {WORDS.person}
            </th>
            {days.map((date) => (
              <th key={date} scope="col" className="px-1 py-1 text-left font-medium whitespace-nowrap">
                {dayLabel(date)}
              </th>
            ))}
            <th scope="col" className="px-2 py-1 text-right font-medium">
              {WORDS.hours}
            </th>
          </tr>
        </thead>
        <tbody>
          {lines.map((line) => (
            <Line key={line.employeeId} line={line} conflicted={conflicted} onPlan={onPlan} onOpen={onOpen} limit={limit} dayLabel={dayLabel} />
          ))}
        </tbody>
      </table>
    </div>
  );
}

/** One day of the week on a phone: the day chosen above, a line per person below. */
export function RotaDayList({ lines, days, dayLabel, limit, conflicted, onPlan, onOpen, today }: GridProps & { today: string }) {
  const [day, setDay] = useState(() => (days.includes(today) ? today : days[0]!));
  const at = days.indexOf(day);
  return (
    <div className="flex flex-col gap-3">
      <div className="overflow-x-auto">
        <ToggleGroup
          aria-label={WORDS.date}
          variant="segmented"
          size="sm"
          value={[day]}
          items={days.map((date) => ({ value: date, label: dayLabel(date).split(" ")[0]! }))}
          onValueChange={([next]) => next && setDay(next)}
        />
      </div>
      <h3 className="text-sm font-medium">{dayLabel(day)}</h3>
      <ul className="flex flex-col divide-y rounded-md border" aria-label={WORDS.tabs.rota}>
        {lines.map((line) => {
          const cell = line.cells[at]!;
          return (
            <li key={line.employeeId} className="flex items-start justify-between gap-2 px-2 py-2" data-slot="rota-line" aria-label={line.name}>
              <span className="flex min-w-0 flex-col">
                <span className="truncate text-sm font-medium">{line.name}</span>
                <span className={cn("text-xs text-muted-foreground tabular-nums", line.overLimit && "font-semibold text-destructive")}>
                  {line.overLimit ? WORDS.overLimit(minutesAsHours(line.plannedMinutes), minutesAsHours(limit)) : minutesAsHours(line.plannedMinutes)}
                </span>
                <DayMark cell={cell} />
              </span>
              <span className="flex w-36 shrink-0 flex-col gap-1">
                {cell.shifts.map((shift) => (
                  <ShiftChip
                    key={shift.id}
                    shift={shift}
                    conflicted={conflicted.has(shift.id)}
                    label={WORDS.openShift(line.name, dayLabel(day), shift.start, shift.end)}
                    onOpen={onOpen ? () => onOpen(line, shift) : undefined}
                  />
                ))}
                {onPlan && (
                  <button type="button" className="rounded border border-dashed px-1 text-xs text-muted-foreground hover:bg-accent" aria-label={WORDS.addShift(line.name, dayLabel(day))} onClick={() => onPlan(line, day)}>
                    +
                  </button>
                )}
              </span>
            </li>
          );
        })}
      </ul>
    </div>
  );
}
