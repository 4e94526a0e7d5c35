// The home people card: how many people are employed, who is out today, the requests
// waiting for a decision, today's work anniversaries and birthdays, and the first HR
// reminders due, all from the one people reply. A failed read hides the card.
import { Link } from "@tanstack/react-router";
import { Badge } from "@/kit";
import { HomeCard } from "./tile";

interface PersonRow {
  id: string;
  name: string;
}

export interface HomePeople {
  headcount: number;
  outToday: PersonRow[];
  reminders: { code: string; employeeId: string | null; dueOn: string; text: string; law: string | null }[];
  approvalsWaiting: number;
  anniversaries: PersonRow[];
  birthdays: PersonRow[];
}

export const PEOPLE_REMINDERS_SHOWN = 3;

const WORDS = {
  title: "People",
  open: "Open people",
  employed: (n: number) => `${n} ${n === 1 ? "person" : "people"} employed`,
  out: (n: number) => `${n} out today`,
  waiting: (n: number) => `${n} ${n === 1 ? "request" : "requests"} waiting`,
  anniversaries: "Work anniversaries",
  birthdays: "Birthdays",
  overdue: "Overdue",
  moreReminders: (n: number) => `${n} more ${n === 1 ? "reminder" : "reminders"}`,
};

/** The card's first line: the counts that are not nothing, the headcount always. */
export function peopleLine(home: HomePeople): string {
  const parts = [WORDS.employed(home.headcount)];
  if (home.outToday.length > 0) parts.push(WORDS.out(home.outToday.length));
  if (home.approvalsWaiting > 0) parts.push(WORDS.waiting(home.approvalsWaiting));
  return parts.join(" · ");
}

export function PeopleCard({ home, today }: { home: HomePeople | undefined; today: string }) {
  if (!home) return null;
  const shown = home.reminders.slice(0, PEOPLE_REMINDERS_SHOWN);
  const more = home.reminders.length - shown.length;
  const names = (rows: PersonRow[]) => rows.map((row) => row.name).join(", ");
  return (
    <HomeCard
      tile="people"
      title={WORDS.title}
      action={
        <Link to="/people" className="text-sm text-emerald-800 underline-offset-4 hover:underline dark:text-emerald-400">
          {WORDS.open}
        </Link>
      }
    >
      <p className="text-sm text-stone-600">{peopleLine(home)}</p>
      {home.anniversaries.length > 0 && <p className="mt-1 text-sm">{`${WORDS.anniversaries}: ${names(home.anniversaries)}`}</p>}
      {home.birthdays.length > 0 && <p className="mt-1 text-sm">{`${WORDS.birthdays}: ${names(home.birthdays)}`}</p>}
      {shown.length > 0 && (
        <ul className="mt-2 flex flex-col gap-1">
          {shown.map((reminder, index) => (
            <li key={`${reminder.code}-${index}`} className="flex items-start justify-between gap-3 text-sm">
              <span>{reminder.text}</span>
              {reminder.dueOn < today && <Badge variant="destructive">{WORDS.overdue}</Badge>}
            </li>
          ))}
        </ul>
      )}
      {more > 0 && (
        <Link to="/people" className="mt-2 inline-block text-sm text-stone-600 underline-offset-4 hover:underline">
          {WORDS.moreReminders(more)}
        </Link>
      )}
    </HomeCard>
  );
}
