// One session opened: who is on it and how each attended, adding people, and the steps the
// session allows on the book's today (editing and cancelling while planned, completing from
// its last day, which may issue certificates). The engine's refusal stays in the sheet.
import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { Badge, Button, Checkbox, ConfirmDialog, EmptyState, NoteDialog, RefusalAlert, ResponsiveDialog, RetryAlert, Skeleton, SwitchRow, useMethodsAllowed } from "@/kit";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { formMessage } from "@/notify/errors";
import { toast } from "@/notify/notify";
import { directoryQuery } from "../people-reads";
import type { PeopleFormat } from "../people-format";
import { sessionDays, SessionDialog, STATUS_BADGE } from "./session-dialog";
import { sessionQuery } from "./training-reads";
import { attendanceCounts, canInvite, completeBlocker, sessionMarks } from "./training-rules";
import type { AttendanceStatus, TrainingSession } from "./training-types";
import { TRAINING_WORDS as W } from "./training-words";

function useStep() {
  const [refusal, setRefusal] = useState<string | null>(null);
  const run = async (write: () => Promise<unknown>, told: string) => {
    setRefusal(null);
    try {
      await write();
    } catch (error) {
      setRefusal(formMessage(error));
      throw error;
    }
    toast.success(told);
    void invalidateBooks();
  };
  return { refusal, run };
}

export function SessionSheet({ id, format, onClose }: { id: string; format: PeopleFormat; onClose: () => void }) {
  const session = useQuery(sessionQuery(id));
  const title = session.data ? W.sessionTitle(session.data.courseTitle, format.day(session.data.startsOn)) : W.sessions;
  let body;
  if (session.isPending) body = <Skeleton className="h-32" />;
  else if (session.isError) body = <RetryAlert title={W.loadFailed} onRetry={() => void session.refetch()} error={session.error} />;
  else body = <SessionBody session={session.data} format={format} />;
  return (
    <ResponsiveDialog open onOpenChange={(open) => !open && onClose()} title={title} desktopClassName="sm:max-w-2xl">
      {body}
    </ResponsiveDialog>
  );
}

function SessionBody({ session, format }: { session: TrainingSession; format: PeopleFormat }) {
  const { refusal, run } = useStep();
  const canMark = useMethodsAllowed("setTrainingAttendance");
  const canEdit = useMethodsAllowed("saveTrainingSession") && session.status === "planned";
  const canComplete = useMethodsAllowed("completeTrainingSession") && session.status === "planned";
  const canCancel = useMethodsAllowed("cancelTrainingSession") && session.status === "planned";
  const [dialog, setDialog] = useState<"edit" | "invite" | "complete" | "cancel" | null>(null);
  const [issue, setIssue] = useState(true);
  const marks = sessionMarks(session, format.today);
  const blocker = completeBlocker(session, format.today);
  const counts = attendanceCounts(session.attendees);
  const mark = (employeeIds: string[], status: AttendanceStatus) => run(() => db.setTrainingAttendance({ sessionId: session.id, employeeIds, status }), W.attendanceSaved).catch(() => undefined);
  return (
    <div className="flex flex-col gap-4 text-sm">
      <div className="flex flex-wrap items-center gap-2 text-muted-foreground">
        <Badge variant={STATUS_BADGE[session.status]}>{W.sessionStatus[session.status]}</Badge>
        <span>{[sessionDays(session, format), session.place, session.trainer, format.money(session.cost)].filter(Boolean).join(" · ")}</span>
      </div>
      {session.note && <p className="whitespace-pre-wrap">{session.note}</p>}
      <RefusalAlert refusal={refusal} />
      <section aria-label={W.attendees} className="flex flex-col gap-2">
        <div className="flex items-center justify-between gap-2">
          <h3 className="font-medium">
            {W.attendees} <span className="font-normal text-muted-foreground">· {W.summary(counts.attended, counts.absent, counts.invited)}</span>
          </h3>
          {canMark && canInvite(session) && (
            <Button size="sm" variant="outline" onClick={() => setDialog("invite")}>
              {W.invite}
            </Button>
          )}
        </div>
        {session.attendees.length === 0 ? (
          <EmptyState size="sm" title={W.noAttendees} />
        ) : (
          <ul className="flex flex-col divide-y">
            {session.attendees.map((person) => (
              <li key={person.employeeId} aria-label={person.name} className="flex flex-wrap items-center justify-between gap-2 py-2">
                <span className="font-medium">{person.name}</span>
                <span className="flex flex-wrap items-center gap-1">
                  <Badge variant={person.status === "attended" ? "success" : person.status === "absent" ? "warning" : "outline"}>{W.attendanceStatus[person.status]}</Badge>
                  {canMark &&
                    marks
                      .filter((status) => status !== person.status)
                      .map((status) => (
                        <Button key={status} size="xs" variant="ghost" aria-label={W.markFor(W.markAs[status], person.name)} onClick={() => void mark([person.employeeId], status)}>
                          {W.markAs[status]}
                        </Button>
                      ))}
                </span>
              </li>
            ))}
          </ul>
        )}
        {canMark && session.status === "planned" && session.startsOn > format.today && session.attendees.length > 0 && <p className="text-muted-foreground">{W.notStarted}</p>}
      </section>
      {(canEdit || canComplete || canCancel) && (
        <div className="flex flex-wrap items-center gap-2 border-t pt-3">
          {canComplete && (
            <Button size="sm" disabled={blocker !== null} onClick={() => setDialog("complete")}>
              {W.complete}
            </Button>
          )}
          {canEdit && (
            <Button size="sm" variant="outline" onClick={() => setDialog("edit")}>
              {W.editSession}
            </Button>
          )}
          {canCancel && (
            <Button size="sm" variant="ghost" onClick={() => setDialog("cancel")}>
              {W.cancel}
            </Button>
          )}
          {canComplete && blocker && <span className="text-muted-foreground">{W.runsUntil(format.day(session.endsOn))}</span>}
        </div>
      )}
      {dialog === "edit" && <SessionDialog session={session} format={format} onClose={() => setDialog(null)} />}
      {dialog === "invite" && <InviteDialog session={session} onClose={() => setDialog(null)} onAdd={(ids) => run(() => db.setTrainingAttendance({ sessionId: session.id, employeeIds: ids, status: "invited" }), W.attendanceSaved)} />}
      <ConfirmDialog
        open={dialog === "complete"}
        onOpenChange={(open) => !open && setDialog(null)}
        title={W.completeTitle}
        description={W.completeText}
        confirmLabel={W.complete}
        onConfirm={() => run(() => db.completeTrainingSession({ id: session.id, issueCertificates: issue }), W.completed)}
      >
        <SwitchRow label={W.issueCertificates} checked={issue} onChange={setIssue} />
      </ConfirmDialog>
      <NoteDialog
        method="cancelTrainingSession"
        open={dialog === "cancel"}
        onOpenChange={(open) => !open && setDialog(null)}
        title={W.cancelTitle}
        label={W.cancelNote}
        noteOptional
        destructive
        confirmLabel={W.cancel}
        cancelLabel={W.keep}
        onConfirm={(note) => run(() => db.cancelTrainingSession({ id: session.id, note }), W.cancelled)}
      />
    </div>
  );
}

function InviteDialog({ session, onClose, onAdd }: { session: TrainingSession; onClose: () => void; onAdd: (ids: string[]) => Promise<unknown> }) {
  const people = useQuery(directoryQuery("active", ""));
  const [chosen, setChosen] = useState<string[]>([]);
  const on = new Set(session.attendees.map((person) => person.employeeId));
  const offered = (people.data ?? []).filter((person) => !on.has(person.id));
  return (
    <ConfirmDialog
      open
      onOpenChange={(open) => !open && onClose()}
      title={W.invitePeople}
      description={W.choosePeople}
      confirmLabel={W.addChosen(chosen.length)}
      confirmDisabled={chosen.length === 0}
      onConfirm={() => onAdd(chosen)}
    >
      {people.isPending ? (
        <Skeleton className="h-24" />
      ) : (
        <ul className="flex max-h-80 flex-col gap-2 overflow-y-auto text-sm">
          {offered.map((person) => (
            <li key={person.id}>
              <label className="flex items-center gap-2">
                <Checkbox checked={chosen.includes(person.id)} onCheckedChange={(checked) => setChosen(checked ? [...chosen, person.id] : chosen.filter((id) => id !== person.id))} />
                <span>{person.name}</span>
                {person.jobTitle && <span className="text-muted-foreground">· {person.jobTitle}</span>}
              </label>
            </li>
          ))}
        </ul>
      )}
    </ConfirmDialog>
  );
}
