// A month ("YYYY-MM") with the steps to the one before and after, above a month's list.
import { Button } from "@/kit";
import { shiftMonth } from "./leave-rules";
import { LEAVE_WORDS as WORDS } from "./leave-words";

export function MonthStepper({ month, onChange }: { month: string; onChange: (month: string) => void }) {
  return (
    <div className="flex items-center justify-between gap-2">
      <Button variant="outline" size="sm" aria-label={WORDS.previousMonth} onClick={() => onChange(shiftMonth(month, -1))}>
        ‹
      </Button>
      <h2 className="font-semibold">{WORDS.month(month)}</h2>
      <Button variant="outline" size="sm" aria-label={WORDS.nextMonth} onClick={() => onChange(shiftMonth(month, 1))}>
        ›
      </Button>
    </div>
  );
}
