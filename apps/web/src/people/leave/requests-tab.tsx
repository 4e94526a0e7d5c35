// The leave requests, newest first, filtered by status: waiting ones are decided in the
// approvals inbox, HR records leave that is approved at once, cancels leave and shortens
// approved leave for an early return or a recall.
import { useQuery } from "@tanstack/react-query";
import { Link } from "@tanstack/react-router";
import { useState } from "react";
import { Badge, Button, buttonClass, Card, CardContent, EmptyState, NoteDialog, RetryAlert, Skeleton, useLinkShown, useMethodsAllowed } from "@/kit";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { toast } from "@/notify/notify";
import { usePeopleFormat } from "../people-format";
import { directoryQuery } from "../people-reads";
import { attempt } from "../people-write";
import { StatusFilter } from "../status-filter";
import { LeaveRequestDialog } from "./leave-request-dialog";
import { leaveRequestsQuery, leaveTypesQuery } from "./leave-reads";
import { amountText } from "@/kit/days";
import type { LeaveRequest, LeaveStatus, LeaveUnit } from "./leave-types";
import { LEAVE_WORDS as WORDS } from "./leave-words";

export type RequestFilter = "submitted" | "approved" | "all";
const FILTERS: readonly RequestFilter[] = ["submitted", "approved", "all"];

const BADGES: Record<LeaveStatus, "default" | "secondary" | "outline" | "success" | "destructive"> = {
  draft: "outline",
  submitted: "default",
  approved: "success",
  rejected: "destructive",
  cancelled: "secondary",
};

export function StatusBadge({ status }: { status: LeaveStatus }) {
  return <Badge variant={BADGES[status]}>{WORDS.statuses[status]}</Badge>;
}

export function RequestDates({ request }: { request: LeaveRequest }) {
  const format = usePeopleFormat();
  const { startDate, endDate } = request.input;
  return (
    <span>
      {WORDS.dates(format.day(startDate), format.day(endDate))}
      {request.actualEndDate && <span className="text-muted-foreground"> · {WORDS.shortenedTo(format.day(request.actualEndDate))}</span>}
    </span>
  );
}

export function RequestsTab({ filter, onFilter }: { filter: RequestFilter; onFilter: (filter: RequestFilter) => void }) {
  const requests = useQuery(leaveRequestsQuery(filter === "all" ? null : filter));
  const people = useQuery(directoryQuery("all", ""));
  const types = useQuery(leaveTypesQuery);
  const canRecord = useMethodsAllowed(["recordLeave", "previewLeave"]);
  const [recording, setRecording] = useState(false);
  const nameOf = (id: string) => people.data?.find((person) => person.id === id)?.name ?? WORDS.unknownPerson;
  const employees = (people.data ?? []).filter((person) => person.active).map((person) => ({ value: person.id, label: person.name }));

  let body;
  if (requests.isPending) body = <Skeleton className="h-40" />;
  else if (requests.isError) body = <RetryAlert title={WORDS.requestsFailed} onRetry={() => void requests.refetch()} error={requests.error} />;
  else if (requests.data.length === 0)
    body = <EmptyState bordered title={filter === "submitted" ? WORDS.noneWaiting : WORDS.noRequests} description={WORDS.noRequestsHint} />;
  else
    body = (
      <Card>
        <CardContent>
          <ul className="flex flex-col divide-y" aria-label={WORDS.tabs.requests}>
            {requests.data.map((request) => (
              <RequestRow key={request.id} request={request} name={nameOf(request.input.employeeId)} unit={types.data?.find((type) => type.id === request.input.typeId)?.unit} />
            ))}
          </ul>
        </CardContent>
      </Card>
    );

  return (
    <div className="flex flex-col gap-4">
      <StatusFilter
        label={WORDS.statusFilter}
        filters={FILTERS}
        labels={WORDS.filters}
        value={filter}
        onChange={onFilter}
        action={
          canRecord && (
            <Button disabled={!types.data} onClick={() => setRecording(true)}>
              {WORDS.recordLeave}
            </Button>
          )
        }
      />
      {body}
      {recording && types.data && (
        <LeaveRequestDialog
          types={types.data}
          employees={employees}
          onSubmit={async (input) => {
            await db.recordLeave(input);
            toast.success(WORDS.recorded(nameOf(input.employeeId ?? "")));
            void invalidateBooks();
          }}
          onClose={() => setRecording(false)}
        />
      )}
    </div>
  );
}

function RequestRow({ request, name, unit }: { request: LeaveRequest; name: string; unit?: LeaveUnit }) {
  const linkShown = useLinkShown();
  const canCancel = useMethodsAllowed("cancelLeave");
  const canShorten = useMethodsAllowed("shortenLeave");
  const [asking, setAsking] = useState<"cancel" | "shorten" | null>(null);
  const open = request.status === "draft" || request.status === "submitted" || request.status === "approved";
  const end = request.actualEndDate ?? request.input.endDate;
  const close = (next: boolean) => !next && setAsking(null);
  return (
    <li className="flex flex-col gap-2 py-3 sm:flex-row sm:items-center sm:justify-between" data-slot="leave-request" aria-label={`${name}, ${request.typeLabel}`}>
      <div className="flex min-w-0 flex-col gap-1">
        <span className="font-medium">
          {name} · {request.typeLabel}
        </span>
        <span className="flex flex-wrap items-center gap-2 text-sm text-muted-foreground">
          <RequestDates request={request} />
          <span>{amountText(request.preview.daysMilli, unit)}</span>
          <StatusBadge status={request.status} />
        </span>
        {request.input.reason && <span className="text-sm">{request.input.reason}</span>}
      </div>
      <span className="flex flex-wrap gap-2">
        {request.status === "submitted" && linkShown("/approvals") && (
          <Link to="/approvals" className={buttonClass("outline", "sm")}>
            {WORDS.decide}
          </Link>
        )}
        {request.status === "approved" && canShorten && request.input.startDate < end && (
          <Button size="sm" variant="outline" onClick={() => setAsking("shorten")}>
            {WORDS.shorten}
          </Button>
        )}
        {open && canCancel && (
          <Button size="sm" variant="ghost" onClick={() => setAsking("cancel")}>
            {WORDS.cancelLeave}
          </Button>
        )}
      </span>
      <NoteDialog
        open={asking === "cancel"}
        onOpenChange={close}
        method="cancelLeave"
        title={WORDS.cancelTitle(name)}
        description={request.status === "approved" ? WORDS.cancelHint : undefined}
        label={WORDS.cancelNote}
        needNote={WORDS.cancelNeedNote}
        noteOptional={request.status !== "approved"}
        confirmLabel={WORDS.cancelConfirm}
        cancelLabel={WORDS.keep}
        destructive
        onConfirm={async (note) => {
          await attempt(() => db.cancelLeave({ id: request.id, note }));
          toast.success(WORDS.cancelled);
          void invalidateBooks();
        }}
      />
      <NoteDialog
        open={asking === "shorten"}
        onOpenChange={close}
        method="shortenLeave"
        title={WORDS.shortenTitle(name)}
        description={WORDS.shortenHint}
        label={WORDS.shortenNote}
        needNote={WORDS.shortenNeedNote}
        date={{ label: WORDS.newLastDay, value: request.input.startDate, min: request.input.startDate, max: end }}
        confirmLabel={WORDS.shorten}
        onConfirm={async (note, actualEndDate) => {
          await attempt(() => db.shortenLeave({ id: request.id, actualEndDate, note }));
          toast.success(WORDS.shortened);
          void invalidateBooks();
        }}
      />
    </li>
  );
}
