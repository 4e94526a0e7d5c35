// The short day a due date is shown as: with its year only when that is not this year's.
import { useCallback } from "react";
import { formatDayText } from "@/kit";
import type { FormatDay } from "./standing";

export function useFormatDue(today: string, locale: string): FormatDay {
  return useCallback((date: string) => formatDayText(date, locale, date.slice(0, 4) !== today.slice(0, 4)), [today, locale]);
}
