// An opening's status as a badge, and its places and closing day in one line.
import { Badge } from "@/kit";
import type { PeopleFormat } from "../people-format";
import type { JobOpening, OpeningStatus } from "./recruitment-types";
import { RECRUITMENT_WORDS as W } from "./recruitment-words";

const BADGE = { draft: "outline", pending: "warning", open: "success", rejected: "destructive", closed: "secondary", filled: "info" } as const satisfies Record<OpeningStatus, string>;

export function OpeningStatusBadge({ status }: { status: OpeningStatus }) {
  return <Badge variant={BADGE[status]}>{W.openingStatus[status]}</Badge>;
}

/** Type of employment, places hired, closing day and (where shown) the budget. */
export function openingFacts(opening: JobOpening, format: PeopleFormat): string {
  const { input } = opening;
  return [
    W.employmentTypes[input.employmentType],
    W.places(opening.hired, input.headcount),
    input.closingOn && W.closes(format.day(input.closingOn)),
    input.salaryBudget !== null && W.budgetEach(format.money(input.salaryBudget)),
  ]
    .filter(Boolean)
    .join(" · ");
}
