// The employee's own leave: what is left of each type, days about to expire, the leave
// they asked for with where it stands, asking for more (the count and its warnings shown
// before it is sent) and cancelling what has not started.
import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { Alert, AlertDescription, Button, Card, CardContent, CardHeader, CardTitle, EmptyState, NoteDialog, RetryAlert, Skeleton, useMethodsAllowed } from "@/kit";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { toast } from "@/notify/notify";
import { PageHeader } from "@/page/page-header";
import { usePeopleFormat } from "../people-format";
import { attempt } from "../people-write";
import { BalanceTable, typeNamed } from "./balances-tab";
import { LeaveRequestDialog } from "./leave-request-dialog";
import { myLeaveQuery } from "./leave-reads";
import { amountText } from "@/kit/days";
import type { LeaveRequest, LeaveType } from "./leave-types";
import { LEAVE_WORDS as WORDS } from "./leave-words";
import { RequestDates, StatusBadge } from "./requests-tab";

function MyRequest({ request, types }: { request: LeaveRequest; types: readonly LeaveType[] }) {
  const format = usePeopleFormat();
  const canCancel = useMethodsAllowed("cancelMyLeave");
  const [asking, setAsking] = useState(false);
  const started = request.status === "approved" && request.input.startDate <= format.today;
  const cancellable = (request.status === "submitted" || request.status === "approved" || request.status === "draft") && !started;
  return (
    <li className="flex flex-col gap-2 py-3 sm:flex-row sm:items-center sm:justify-between" data-slot="my-leave-request" aria-label={request.typeLabel}>
      <span className="flex min-w-0 flex-col gap-1">
        <span className="font-medium">{request.typeLabel}</span>
        <span className="flex flex-wrap items-center gap-2 text-sm text-muted-foreground">
          <RequestDates request={request} />
          <span>{amountText(request.preview.daysMilli, typeNamed(types, request.input.typeId)?.unit)}</span>
          <StatusBadge status={request.status} />
        </span>
      </span>
      {cancellable && canCancel && (
        <Button size="sm" variant="ghost" className="self-start sm:self-auto" onClick={() => setAsking(true)}>
          {WORDS.cancelMine}
        </Button>
      )}
      <NoteDialog
        open={asking}
        onOpenChange={setAsking}
        method="cancelMyLeave"
        title={WORDS.cancelMineTitle}
        label={WORDS.cancelMineNote}
        noteOptional
        confirmLabel={WORDS.cancelConfirm}
        cancelLabel={WORDS.keep}
        destructive
        onConfirm={async (note) => {
          await attempt(() => db.cancelMyLeave(note ? { id: request.id, note } : { id: request.id }));
          toast.success(WORDS.cancelled);
          void invalidateBooks();
        }}
      />
    </li>
  );
}

/** The employee's leave as cards of /me: what is left, the requests, and asking for more. */
export function MyLeaveSection() {
  const format = usePeopleFormat();
  const mine = useQuery(myLeaveQuery);
  const canRequest = useMethodsAllowed(["requestLeave", "previewMyLeave"]);
  const [requesting, setRequesting] = useState(false);
  const action = canRequest && (
    <Button disabled={!mine.data} onClick={() => setRequesting(true)}>
      {WORDS.requestLeave}
    </Button>
  );

  let body;
  if (mine.isPending) body = <Skeleton className="h-64" />;
  else if (mine.isError) body = <RetryAlert title={WORDS.myFailed} onRetry={() => void mine.refetch()} error={mine.error} />;
  else {
    const { balances, requests, types, warnings } = mine.data;
    body = (
      <>
        {warnings.map((warning) => (
          <Alert key={`${warning.code}-${warning.text}`} variant="warning">
            <AlertDescription>{warning.text}</AlertDescription>
          </Alert>
        ))}
        <Card>
          <CardHeader className="flex flex-row flex-wrap items-center justify-between gap-2">
            <CardTitle>{WORDS.myBalances}</CardTitle>
            {action}
          </CardHeader>
          <CardContent>
            {balances.length === 0 ? <EmptyState size="sm" title={WORDS.noBalances} /> : <BalanceTable balances={balances} types={types} today={format.today} />}
          </CardContent>
        </Card>
        <Card>
          <CardHeader>
            <CardTitle>{WORDS.myRequests}</CardTitle>
          </CardHeader>
          <CardContent>
            {requests.length === 0 ? (
              <EmptyState size="sm" title={WORDS.noMyRequests} />
            ) : (
              <ul className="flex flex-col divide-y" aria-label={WORDS.myRequests}>
                {requests.map((request) => (
                  <MyRequest key={request.id} request={request} types={types} />
                ))}
              </ul>
            )}
          </CardContent>
        </Card>
      </>
    );
  }

  return (
    <>
      {body}
      {requesting && mine.data && (
        <LeaveRequestDialog
          types={mine.data.types}
          onSubmit={async (input) => {
            await db.requestLeave(input);
            toast.success(WORDS.sent);
            void invalidateBooks();
          }}
          onClose={() => setRequesting(false)}
        />
      )}
    </>
  );
}

export function MyLeavePage() {
  return (
    <section className="mx-auto flex w-full max-w-4xl flex-col gap-4">
      <PageHeader title={WORDS.myTitle} description={WORDS.myIntro} />
      <MyLeaveSection />
    </section>
  );
}
