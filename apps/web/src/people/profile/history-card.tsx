// The person's history: every dated change, oldest first, as the engine keeps it. A
// change not yet reversed can be reversed with a note; the reversal joins the history.
// An exit's own event is undone only by cancelling the exit, so it leads there instead.
import { useQuery } from "@tanstack/react-query";
import { Link } from "@tanstack/react-router";
import { useState } from "react";
import { Badge, Button, buttonClass, Card, CardContent, CardHeader, CardTitle, EmptyState, NoteDialog, RetryAlert, Skeleton, useLinkShown, useMethodsAllowed } from "@/kit";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { toast } from "@/notify/notify";
import type { PeopleFormat } from "../people-format";
import { eventsQuery } from "../people-reads";
import type { EmployeeEvent } from "../people-types";
import { WORDS } from "../people-words";
import { attempt } from "../people-write";

/** The exit an event of leaving belongs to, when the exits screen made it. */
export function exitOf(event: EmployeeEvent): string | null {
  const exitId = event.input.kind === "exit" ? event.input.data.exitId : undefined;
  return typeof exitId === "string" ? exitId : null;
}

/** The events a reversal already answers. */
export function reversedIds(events: EmployeeEvent[]): Set<string> {
  return new Set(events.flatMap((event) => (event.reversesId ? [event.reversesId] : [])));
}

export function HistoryCard({ employeeId, format }: { employeeId: string; format: PeopleFormat }) {
  const events = useQuery(eventsQuery(employeeId));
  const canReverse = useMethodsAllowed("reverseEmployeeEvent");
  const linkShown = useLinkShown();
  const [reversing, setReversing] = useState<EmployeeEvent | null>(null);

  let body;
  if (events.isPending) body = <Skeleton className="h-24" />;
  else if (events.isError) body = <RetryAlert title={WORDS.loadFailed} onRetry={() => void events.refetch()} error={events.error} />;
  else if (events.data.length === 0) body = <EmptyState size="sm" title={WORDS.noHistory} />;
  else {
    const reversed = reversedIds(events.data);
    const kindOf = new Map(events.data.map((event) => [event.id, event.input.kind]));
    body = (
      <ol className="flex flex-col divide-y" aria-label={WORDS.history}>
        {events.data.map((event) => {
          const kind = event.input.kind;
          const undoes = event.reversesId ? kindOf.get(event.reversesId) : undefined;
          return (
            <li key={event.id} className="flex flex-wrap items-start justify-between gap-2 py-2" data-slot="history-event">
              <div className="flex min-w-0 flex-col gap-0.5 text-sm">
                <span className="flex flex-wrap items-center gap-2 font-medium">
                  {undoes ? WORDS.reversalOf(WORDS.eventKinds[undoes] ?? undoes) : (WORDS.eventKinds[kind] ?? kind)}
                  {reversed.has(event.id) && <Badge variant="secondary">{WORDS.reversedBadge}</Badge>}
                  {event.pendingApproval && <Badge variant="warning">{WORDS.awaitingApproval}</Badge>}
                </span>
                <span className="text-muted-foreground">
                  {WORDS.effective(format.day(event.input.effectiveDate))}
                  {event.actorName ? ` ${WORDS.by(event.actorName)}` : ""}
                </span>
                {event.input.note && <span className="break-words">{event.input.note}</span>}
              </div>
              {exitOf(event) !== null
                ? !reversed.has(event.id) &&
                  linkShown("/people/exits") && (
                    <Link to="/people/exits" search={{ exit: exitOf(event) } as never} className={buttonClass("outline", "xs")} title={WORDS.exitEventHint}>
                      {WORDS.openExit}
                    </Link>
                  )
                : canReverse &&
                  kind !== "reversal" &&
                  !reversed.has(event.id) && (
                    <Button variant="outline" size="xs" onClick={() => setReversing(event)}>
                      {WORDS.reverse}
                    </Button>
                  )}
            </li>
          );
        })}
      </ol>
    );
  }

  return (
    <Card size="sm" role="region" aria-label={WORDS.history}>
      <CardHeader>
        <CardTitle>{WORDS.history}</CardTitle>
      </CardHeader>
      <CardContent>{body}</CardContent>
      <NoteDialog
        open={reversing !== null}
        onOpenChange={(open) => !open && setReversing(null)}
        method="reverseEmployeeEvent"
        title={WORDS.reverseTitle}
        description={WORDS.reverseHint}
        label={WORDS.reverseNote}
        needNote={WORDS.reverseNeedsNote}
        destructive
        confirmLabel={WORDS.reverse}
        onConfirm={async (note) => {
          if (!reversing) return;
          await attempt(() => db.reverseEmployeeEvent({ id: reversing.id, note }));
          toast.success(WORDS.reversed);
          void invalidateBooks();
        }}
      />
    </Card>
  );
}
