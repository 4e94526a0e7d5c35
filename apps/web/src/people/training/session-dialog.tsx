// Planning a session or changing a planned one: its course, days, place, trainer and
// whole cost. A new session goes on a current course; an edited one keeps its own.
import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { DateRow, FieldRow, NoteRow, PlainFormDialog, SelectRow, TextRow } from "@/kit";
import { db } from "@/engine/client";
import { useCheckedSave } from "../checked-save";
import type { PeopleFormat } from "../people-format";
import { coursesQuery } from "./training-reads";
import { checkSession, sessionDraft, sessionInput } from "./training-rules";
import type { TrainingSession } from "./training-types";
import { TRAINING_WORDS as W } from "./training-words";

export const STATUS_BADGE = { planned: "info", completed: "success", cancelled: "secondary" } as const;

export const sessionDays = (session: Pick<TrainingSession, "startsOn" | "endsOn">, format: PeopleFormat) =>
  session.startsOn === session.endsOn ? format.day(session.startsOn) : `${format.day(session.startsOn)} – ${format.day(session.endsOn)}`;

export function SessionDialog({ session, format, onClose }: { session?: TrainingSession; format: PeopleFormat; onClose: () => void }) {
  const courses = useQuery(coursesQuery);
  const [draft, setDraft] = useState(() => sessionDraft(session, format.today, format.codec.format));
  const parse = (text: string) => format.codec.parse(text);
  const { saving, refusal, errors, save: run } = useCheckedSave(draft, (value) => checkSession(value, parse), onClose);
  const items = (courses.data ?? []).filter((course) => !course.archived || course.id === session?.courseId).map((course) => ({ value: course.id, label: course.title }));
  const save = async () => {
    await run(async () => {
      await db.saveTrainingSession(sessionInput(draft, session?.id ?? null, parse));
      return W.sessionSaved;
    });
  };
  return (
    <PlainFormDialog title={session ? W.editSession : W.planSession} submitLabel={W.save} savingLabel={W.saving} saving={saving} refusal={refusal} onSave={() => void save()} onClose={onClose}>
      <SelectRow label={W.course} placeholder={W.chooseCourse} items={items} value={draft.courseId} error={errors.courseId} onChange={(courseId) => setDraft({ ...draft, courseId })} />
      <FieldRow>
        <DateRow label={W.startsOn} value={draft.startsOn} format={format.day} onChange={(startsOn) => setDraft({ ...draft, startsOn, endsOn: draft.endsOn < startsOn ? startsOn : draft.endsOn })} />
        <DateRow label={W.endsOn} value={draft.endsOn} min={draft.startsOn} format={format.day} error={errors.endsOn} onChange={(endsOn) => setDraft({ ...draft, endsOn })} />
      </FieldRow>
      <FieldRow>
        <TextRow label={W.place} value={draft.place} maxLength={200} onChange={(place) => setDraft({ ...draft, place })} />
        <TextRow label={W.trainer} value={draft.trainer} maxLength={120} onChange={(trainer) => setDraft({ ...draft, trainer })} />
      </FieldRow>
      <TextRow label={W.cost} hint={W.costHint} inputMode="decimal" value={draft.cost} error={errors.cost} onChange={(cost) => setDraft({ ...draft, cost })} />
      <NoteRow label={W.note} value={draft.note} maxLength={2000} onChange={(note) => setDraft({ ...draft, note })} />
    </PlainFormDialog>
  );
}
