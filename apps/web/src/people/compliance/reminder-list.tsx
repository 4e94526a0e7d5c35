// A list of HR reminders or compliance prompts: each sentence with its due day, how
// pressing it is, and the law it rests on.
import { Badge } from "@/kit";
import type { PeopleFormat } from "../people-format";
import { pressing } from "./compliance-rules";
import type { HrReminder } from "./compliance-types";
import { COMPLIANCE_WORDS } from "./compliance-words";

export function ReminderList({ reminders, format, dated = true }: { reminders: readonly HrReminder[]; format: PeopleFormat; dated?: boolean }) {
  return (
    <ul className="flex flex-col divide-y">
      {reminders.map((reminder, index) => {
        const state = pressing(reminder, format.today);
        return (
          <li key={`${reminder.code}-${reminder.employeeId ?? ""}-${index}`} className="flex flex-col gap-1 py-2 text-sm sm:flex-row sm:items-start sm:justify-between sm:gap-4" data-code={reminder.code}>
            <span className="flex flex-col gap-0.5">
              <span>{reminder.text}</span>
              {reminder.law && <span className="text-xs text-muted-foreground">{COMPLIANCE_WORDS.lawOf(reminder.law)}</span>}
            </span>
            {dated && (
              <span className="flex shrink-0 items-center gap-2 text-muted-foreground">
                {state === "overdue" && <Badge variant="destructive">{COMPLIANCE_WORDS.overdue}</Badge>}
                {state === "today" && <Badge variant="warning">{COMPLIANCE_WORDS.dueToday}</Badge>}
                {state === "soon" && <span>{COMPLIANCE_WORDS.due(format.day(reminder.dueOn))}</span>}
              </span>
            )}
          </li>
        );
      })}
    </ul>
  );
}
