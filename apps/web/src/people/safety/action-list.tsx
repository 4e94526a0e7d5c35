// Corrective actions as a list, open ones first and the most overdue at the top: who owns
// each and when it is due; adding one to a source, changing an open one, and finishing it
// as done or cancelled with a reason.
import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { Badge, Button, DateRow, EmptyState, NoteDialog, NoteRow, PlainFormDialog, SelectRow, TextRow, useMethodsAllowed } from "@/kit";
import { db } from "@/engine/client";
import { useCheckedSave } from "../checked-save";
import { toldWrite } from "../told-write";
import { usePeopleFormat, type PeopleFormat } from "../people-format";
import { directoryQuery } from "../people-reads";
import { actionDraft, actionInput, checkAction } from "./safety-rules";
import type { ActionSource, SafetyAction } from "./safety-types";
import { SAFETY_WORDS as W } from "./safety-words";

export interface ActionSourceRef {
  kind: ActionSource;
  id: string | null;
}

const NOBODY = "";

export function ActionList({ actions, source }: { actions: SafetyAction[]; source?: ActionSourceRef }) {
  const format = usePeopleFormat();
  const canSave = useMethodsAllowed("saveSafetyAction");
  const canFinish = useMethodsAllowed("finishSafetyAction");
  const [editing, setEditing] = useState<SafetyAction | "new" | null>(null);
  const [finishing, setFinishing] = useState<{ action: SafetyAction; cancelled: boolean } | null>(null);
  const finish = (note: string) => (finishing ? toldWrite(() => db.finishSafetyAction({ id: finishing.action.id, cancelled: finishing.cancelled, note }), W.finished) : undefined);
  return (
    <div className="flex flex-col gap-2 text-sm">
      {source && canSave && (
        <Button size="sm" variant="outline" className="self-start" onClick={() => setEditing("new")}>
          {W.addAction}
        </Button>
      )}
      {actions.length === 0 ? (
        <EmptyState size="sm" title={W.noActions} description={source ? undefined : W.noActionsHint} />
      ) : (
        <ul className="flex flex-col divide-y">
          {actions.map((action) => (
            <li key={action.id} aria-label={action.input.title} className="flex flex-wrap items-center justify-between gap-2 py-2">
              <span className="flex min-w-0 flex-col">
                <span className="font-medium">{action.input.title}</span>
                <span className="text-muted-foreground">
                  {[source && source.kind !== "other" ? null : W.sources[action.input.sourceKind], action.ownerName, action.doneOn ? W.doneOn(format.day(action.doneOn)) : W.due(format.day(action.input.dueOn))].filter(Boolean).join(" · ")}
                </span>
              </span>
              <span className="flex flex-wrap items-center gap-1">
                {action.overdue && <Badge variant="destructive">{W.overdueBadge}</Badge>}
                <Badge variant={action.status === "open" ? "info" : action.status === "done" ? "success" : "secondary"}>{W.actionStatus[action.status]}</Badge>
                {action.status === "open" && canSave && (
                  <Button size="xs" variant="ghost" aria-label={`${W.edit} ${action.input.title}`} onClick={() => setEditing(action)}>
                    {W.edit}
                  </Button>
                )}
                {action.status === "open" && canFinish && (
                  <>
                    <Button size="xs" variant="ghost" aria-label={W.doneTitle(action.input.title)} onClick={() => setFinishing({ action, cancelled: false })}>
                      {W.markDone}
                    </Button>
                    <Button size="xs" variant="ghost" aria-label={W.cancelTitle(action.input.title)} onClick={() => setFinishing({ action, cancelled: true })}>
                      {W.cancelAction}
                    </Button>
                  </>
                )}
              </span>
            </li>
          ))}
        </ul>
      )}
      {editing && <ActionDialog action={editing === "new" ? undefined : editing} source={editing === "new" ? (source ?? { kind: "other", id: null }) : { kind: editing.input.sourceKind, id: editing.input.sourceId }} format={format} onClose={() => setEditing(null)} />}
      <NoteDialog
        method="finishSafetyAction"
        open={finishing !== null}
        onOpenChange={(open) => !open && setFinishing(null)}
        title={finishing ? (finishing.cancelled ? W.cancelTitle(finishing.action.input.title) : W.doneTitle(finishing.action.input.title)) : ""}
        label={finishing?.cancelled ? W.cancelReason : W.finishNote}
        needNote={W.sayWhy}
        noteOptional={!finishing?.cancelled}
        destructive={finishing?.cancelled}
        confirmLabel={finishing?.cancelled ? W.cancelAction : W.markDone}
        cancelLabel={W.keep}
        onConfirm={(note) => finish(note)}
      />
    </div>
  );
}

export function ActionDialog({ action, source, format, onClose }: { action?: SafetyAction; source: ActionSourceRef; format: PeopleFormat; onClose: () => void }) {
  const people = useQuery(directoryQuery("active", ""));
  const [draft, setDraft] = useState(() => actionDraft(action, format.today));
  const { saving, refusal, errors, save: run } = useCheckedSave(draft, checkAction, onClose);
  const owners = [{ value: NOBODY, label: W.noOwner }, ...(people.data ?? []).map((person) => ({ value: person.id, label: person.name }))];
  const save = async () => {
    await run(async () => {
      await db.saveSafetyAction(actionInput(draft, source, action?.id ?? null));
      return W.actionSaved;
    });
  };
  return (
    <PlainFormDialog title={action ? W.editAction : W.addAction} submitLabel={W.save} savingLabel={W.saving} saving={saving} refusal={refusal} onSave={() => void save()} onClose={onClose}>
      <TextRow label={W.actionTitle} value={draft.title} maxLength={200} error={errors.title} onChange={(title) => setDraft({ ...draft, title })} />
      <SelectRow label={W.owner} items={owners} value={draft.ownerEmployeeId} onChange={(ownerEmployeeId) => setDraft({ ...draft, ownerEmployeeId })} />
      <DateRow label={W.dueOn} value={draft.dueOn} format={format.day} onChange={(dueOn) => setDraft({ ...draft, dueOn })} />
      <NoteRow label={W.note} value={draft.note} maxLength={2000} onChange={(note) => setDraft({ ...draft, note })} />
    </PlainFormDialog>
  );
}
