// A document dated more than a year after today is most often a mistyped year: before
// it posts, the person is asked in a sentence whether the date is meant. The books
// take such a date when it is, so this asks rather than refuses.
import { useCallback } from "react";
import { formatLongDate } from "../format";
import { useConfirm } from "../overlays/confirm";

/** The day a year after `today`, both "YYYY-MM-DD"; compared as texts, 29 February needs no care. */
function aYearOn(today: string): string {
  return `${String(Number(today.slice(0, 4)) + 1).padStart(4, "0")}${today.slice(4)}`;
}

/** The question for a date more than a year after today, or null for a nearer one. */
export function farAheadQuestion(date: string, today: string, locale?: string): string | null {
  if (!date || !today || date <= aYearOn(today)) return null;
  return `This is dated ${formatLongDate(date, locale)}, more than a year from today. Check the year before it goes into your books.`;
}

/**
 * `confirmDate(date, today)` resolves true at once for a near date, and otherwise
 * when the person keeps the far one; `element` shows the question.
 */
export function useFarAheadCheck(locale?: string) {
  const { ask, element } = useConfirm();
  const confirmDate = useCallback(
    (date: string, today: string) => {
      const question = farAheadQuestion(date, today, locale);
      if (!question) return Promise.resolve(true);
      return ask({ title: "Is this date right?", description: question, confirmLabel: "Keep this date", cancelLabel: "Change the date" });
    },
    [ask, locale],
  );
  return { confirmDate, element };
}
