// The people home card: what the people team should do in the next 90 days, as the
// engine works it out today, the most pressing first, with the way to compliance.
import { useQuery } from "@tanstack/react-query";
import { Link } from "@tanstack/react-router";
import { buttonClass, Card, CardAction, CardContent, CardHeader, CardTitle, EmptyState, RetryAlert, Skeleton, useLinkShown } from "@/kit";
import { usePeopleFormat } from "../people-format";
import { remindersQuery } from "../compliance/compliance-reads";
import { COMPLIANCE_WORDS } from "../compliance/compliance-words";
import { ReminderList } from "../compliance/reminder-list";
import { ShowRest, useFirstShown } from "../first-shown";

const FIRST_SHOWN = 5;

export function RemindersCard() {
  const format = usePeopleFormat();
  const reminders = useQuery(remindersQuery(format.today));
  const linkShown = useLinkShown();
  const { shown, hidden, showAll } = useFirstShown(reminders.data ?? [], FIRST_SHOWN);
  let body;
  if (reminders.isPending) body = <Skeleton className="h-16" />;
  else if (reminders.isError) body = <RetryAlert title={COMPLIANCE_WORDS.remindersLoadFailed} onRetry={() => void reminders.refetch()} error={reminders.error} />;
  else if (reminders.data.length === 0) body = <EmptyState size="sm" title={COMPLIANCE_WORDS.noReminders} />;
  else
    body = (
      <>
        <ReminderList reminders={shown} format={format} />
        <ShowRest hidden={hidden} onClick={showAll} />
      </>
    );
  return (
    <Card size="sm" role="region" aria-label={COMPLIANCE_WORDS.reminders}>
      <CardHeader>
        <CardTitle>{COMPLIANCE_WORDS.reminders}</CardTitle>
        {linkShown("/people/compliance") && (
          <CardAction>
            <Link to="/people/compliance" className={buttonClass("ghost", "sm")}>
              {COMPLIANCE_WORDS.open}
            </Link>
          </CardAction>
        )}
      </CardHeader>
      <CardContent className="flex flex-col">{body}</CardContent>
    </Card>
  );
}
