// The changes people asked for to their own details, waiting ones first: HR approves one,
// which saves it to the record as an edit, or declines it with a reason.
import { useQuery } from "@tanstack/react-query";
import { Link } from "@tanstack/react-router";
import { useState } from "react";
import { Badge, Button, Card, CardContent, EmptyState, GatedConfirmDialog, NoteDialog, RetryAlert, Skeleton, ToggleGroup, useMethodsAllowed } from "@/kit";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { PageHeader } from "@/page/page-header";
import { toast } from "@/notify/notify";
import { fieldLabel } from "../field-classes";
import { LetterRequests } from "../letters/letter-requests";
import { usePeopleFormat } from "../people-format";
import { directoryQuery } from "../people-reads";
import { attempt } from "../people-write";
import { changeRequestsQuery, type RequestFilter } from "./request-reads";
import { changeLines, type ProfileChangeRequest } from "./request-rules";
import { REQUEST_WORDS as WORDS } from "./request-words";

const CHANGE_WORDS = { label: fieldLabel, hidden: WORDS.hidden, cleared: WORDS.cleared, mpesa: WORDS.mpesa, bank: WORDS.bank, cash: WORDS.cash };

type Deciding = { request: ProfileChangeRequest; name: string; approve: boolean };

export function RequestsPage() {
  const [filter, setFilter] = useState<RequestFilter>("pending");
  const requests = useQuery(changeRequestsQuery(filter));
  const people = useQuery(directoryQuery("all", ""));
  const [deciding, setDeciding] = useState<Deciding | null>(null);
  const nameOf = (id: string) => people.data?.find((person) => person.id === id)?.name ?? WORDS.someone;
  const back = (
    <Link to="/people" className="underline-offset-2 hover:underline">
      {WORDS.backToPeople}
    </Link>
  );
  const decide = async (note: string) => {
    if (!deciding) return;
    const { request, name, approve } = deciding;
    await attempt(() => db.decideProfileChange(note ? { id: request.id, approve, note } : { id: request.id, approve }));
    toast.success(approve ? WORDS.approved(name) : WORDS.declined(name));
    void invalidateBooks();
  };
  let body;
  if (requests.isPending) body = <Skeleton className="h-40" />;
  else if (requests.isError) body = <RetryAlert title={WORDS.loadFailed} onRetry={() => void requests.refetch()} error={requests.error} />;
  else if (requests.data.length === 0) body = <EmptyState bordered title={filter === "pending" ? WORDS.none : WORDS.noneAll} />;
  else
    body = (
      <Card>
        <CardContent>
          <ul className="flex flex-col divide-y" aria-label={WORDS.title}>
            {requests.data.map((request) => (
              <RequestRow key={request.id} request={request} name={nameOf(request.employeeId)} onDecide={setDeciding} />
            ))}
          </ul>
        </CardContent>
      </Card>
    );
  const toggle = (
    <ToggleGroup
      aria-label={WORDS.show}
      variant="segmented"
      size="sm"
      value={[filter]}
      items={[
        { value: "pending", label: WORDS.pending },
        { value: "all", label: WORDS.all },
      ]}
      onValueChange={([next]) => next && setFilter(next as RequestFilter)}
    />
  );
  const name = deciding?.name ?? "";
  return (
    <section className="mx-auto flex w-full max-w-4xl flex-col gap-4">
      <PageHeader title={WORDS.title} breadcrumb={back} description={WORDS.intro} actions={toggle} />
      {body}
      <LetterRequests waitingOnly={filter === "pending"} />
      <GatedConfirmDialog
        open={deciding?.approve === true}
        onOpenChange={(open) => !open && setDeciding(null)}
        method="decideProfileChange"
        title={WORDS.approveTitle(name)}
        description={WORDS.approveHint}
        confirmLabel={WORDS.approve}
        onConfirm={() => decide("")}
      />
      <NoteDialog
        open={deciding?.approve === false}
        onOpenChange={(open) => !open && setDeciding(null)}
        method="decideProfileChange"
        title={WORDS.declineTitle(name)}
        description={WORDS.declineHint}
        label={WORDS.reason}
        needNote={WORDS.reasonNeeded}
        confirmLabel={WORDS.decline}
        onConfirm={(note) => decide(note)}
      />
    </section>
  );
}

function RequestRow({ request, name, onDecide }: { request: ProfileChangeRequest; name: string; onDecide: (deciding: Deciding) => void }) {
  const format = usePeopleFormat();
  const canDecide = useMethodsAllowed("decideProfileChange");
  const lines = changeLines(request.input.changes, CHANGE_WORDS);
  return (
    <li className="flex flex-col gap-2 py-3" data-slot="change-request">
      <div className="flex flex-wrap items-center justify-between gap-2">
        <Link to="/people/$id" params={{ id: request.employeeId }} className="font-medium underline-offset-2 hover:underline">
          {name}
        </Link>
        <span className="flex items-center gap-2 text-sm text-muted-foreground">
          <span>{WORDS.asked(format.day(request.createdAt.slice(0, 10)))}</span>
          <Badge variant={request.status === "pending" ? "warning" : "secondary"}>{WORDS.statuses[request.status]}</Badge>
        </span>
      </div>
      <dl className="grid grid-cols-1 gap-x-4 gap-y-1 text-sm sm:grid-cols-[12rem_1fr]">
        {lines.map((line) => (
          <div key={line.key} className="contents">
            <dt className="text-muted-foreground">{line.label}</dt>
            <dd className={line.shown === "value" ? "break-words" : "italic text-muted-foreground"}>{line.value}</dd>
          </div>
        ))}
      </dl>
      {request.input.note && <p className="text-sm text-muted-foreground">{WORDS.employeeNote(request.input.note)}</p>}
      {request.previousContactNotifiedAt && request.status === "pending" && <p className="text-sm text-muted-foreground">{WORDS.contactTold}</p>}
      {request.status === "pending" && canDecide && (
        <span className="flex flex-wrap gap-2">
          <Button size="sm" onClick={() => onDecide({ request, name, approve: true })}>
            {WORDS.approve}
          </Button>
          <Button size="sm" variant="outline" onClick={() => onDecide({ request, name, approve: false })}>
            {WORDS.decline}
          </Button>
        </span>
      )}
    </li>
  );
}
