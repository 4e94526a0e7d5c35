// Checks across everyone paid, shown where pay is prepared: people who share a bank
// account, an M-PESA number, an ID number or a KRA PIN, and the dates the statutory
// remittances of this month's pay and the next two fall due.
import { useQuery } from "@tanstack/react-query";
import { Alert, AlertDescription, AlertTitle, Card, CardContent, CardDescription, CardHeader, CardTitle, EmptyState, RetryAlert, Skeleton, useMethodsGranted } from "@/kit";
import { duplicateDetailsQuery, statutoryCalendarQuery } from "../payroll-reads";
import { WORDS } from "../payroll-words";
import { usePayrollFormat } from "../page/payroll-format";

/** Nothing while nobody shares a detail. */
export function SharedDetailsAlert() {
  const shown = useMethodsGranted("checkDuplicatePayDetails");
  const shared = useQuery({ ...duplicateDetailsQuery, enabled: shown });
  if (!shown || !shared.data || shared.data.length === 0) return null;
  return (
    <Alert variant="warning" data-slot="shared-pay-details">
      <AlertTitle>{WORDS.sharedDetails}</AlertTitle>
      <AlertDescription>
        <p>{WORDS.sharedDetailsHint}</p>
        <ul className="ml-4 list-disc">
          {shared.data.map((warning) => (
            <li key={`${warning.code}-${warning.text}`}>{warning.text}</li>
          ))}
        </ul>
      </AlertDescription>
    </Alert>
  );
}

export function RemittancesCard() {
  const format = usePayrollFormat();
  const dates = useQuery(statutoryCalendarQuery);
  let body;
  if (dates.isPending) body = <Skeleton className="h-24" />;
  else if (dates.isError) body = <RetryAlert title={WORDS.remittancesFailed} onRetry={() => void dates.refetch()} error={dates.error} />;
  else if (dates.data.length === 0) body = <EmptyState size="sm" title={WORDS.noRemittances} />;
  else
    body = (
      <ul className="flex flex-col divide-y text-sm" aria-label={WORDS.remittances}>
        {dates.data.map((due) => (
          <li key={`${due.code}-${due.dueOn}-${due.text}`} className="flex items-start justify-between gap-3 py-2" data-slot="remittance">
            <span className="flex min-w-0 flex-col">
              <span>{due.text}</span>
              {due.law && <span className="text-xs text-muted-foreground">{due.law}</span>}
            </span>
            <span className={due.dueOn < format.today ? "shrink-0 text-muted-foreground tabular-nums" : "shrink-0 font-medium tabular-nums"}>{format.day(due.dueOn)}</span>
          </li>
        ))}
      </ul>
    );
  return (
    <Card size="sm" role="region" aria-label={WORDS.remittances}>
      <CardHeader>
        <CardTitle>{WORDS.remittances}</CardTitle>
        <CardDescription>{WORDS.remittancesHint}</CardDescription>
      </CardHeader>
      <CardContent>{body}</CardContent>
    </Card>
  );
}
