// Recording an incident or correcting one: when and where, what happened and how serious,
// who was involved, the health details for those allowed them, days lost, witnesses and
// the notices sent. A check the engine would refuse shows beside its field first.
import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { Alert, AlertDescription, DateRow, FieldRow, FieldSeparator, NoteRow, PlainFormDialog, SelectRow, TextRow } from "@/kit";
import { db } from "@/engine/client";
import { useCheckedSave } from "../checked-save";
import type { PeopleFormat } from "../people-format";
import { directoryQuery } from "../people-reads";
import { checkIncident, incidentDraft, incidentInput } from "./safety-rules";
import type { IncidentKind, SafetyIncident, Severity } from "./safety-types";
import { SAFETY_WORDS as W } from "./safety-words";

export const KINDS = (Object.keys(W.kinds) as IncidentKind[]).map((value) => ({ value, label: W.kinds[value] }));
const SEVERITIES = (Object.keys(W.severities) as Severity[]).map((value) => ({ value, label: W.severities[value] }));
const NOT_STAFF = "";

export function IncidentDialog({ incident, format, onClose }: { incident?: SafetyIncident; format: PeopleFormat; onClose: () => void }) {
  const people = useQuery(directoryQuery("all", ""));
  const [draft, setDraft] = useState(() => incidentDraft(incident, format.today));
  const { saving, refusal, errors, save: run } = useCheckedSave(draft, (value) => checkIncident(value, format.today), onClose);
  const hidden = incident?.healthHidden ?? false;
  const persons = [{ value: NOT_STAFF, label: W.notOnStaff }, ...(people.data ?? []).map((person) => ({ value: person.id, label: person.name }))];
  const set = (change: Partial<typeof draft>) => setDraft({ ...draft, ...change });
  const save = async () => {
    await run(async () => {
      await db.saveSafetyIncident(incidentInput(draft, incident?.id ?? null));
      return W.incidentSaved;
    });
  };
  return (
    <PlainFormDialog title={incident ? W.editIncident : W.recordIncident} submitLabel={W.save} savingLabel={W.saving} saving={saving} refusal={refusal} onSave={() => void save()} onClose={onClose}>
      <FieldRow>
        <DateRow label={W.occurredOn} value={draft.occurredOn} max={format.today} format={format.day} error={errors.occurredOn} onChange={(occurredOn) => set({ occurredOn })} />
        <TextRow label={W.occurredTime} value={draft.occurredTime} maxLength={5} placeholder="14:30" error={errors.occurredTime} onChange={(occurredTime) => set({ occurredTime })} />
      </FieldRow>
      <TextRow label={W.location} value={draft.location} maxLength={200} error={errors.location} onChange={(location) => set({ location })} />
      <FieldRow>
        <SelectRow label={W.kind} items={KINDS} value={draft.kind} onChange={(kind) => set({ kind: kind as IncidentKind })} />
        <SelectRow label={W.severity} items={SEVERITIES} value={draft.severity} onChange={(severity) => set({ severity: severity as Severity })} />
      </FieldRow>
      <NoteRow label={W.description} value={draft.description} maxLength={4000} error={errors.description} onChange={(description) => set({ description })} />
      <FieldRow>
        <SelectRow label={W.person} items={persons} value={draft.employeeId} onChange={(employeeId) => set({ employeeId })} />
        {!draft.employeeId && <TextRow label={W.personName} value={draft.personName} maxLength={120} onChange={(personName) => set({ personName })} />}
      </FieldRow>
      {hidden ? (
        <Alert variant="info">
          <AlertDescription>{W.healthHidden}</AlertDescription>
        </Alert>
      ) : (
        <>
          <NoteRow label={W.injury} hint={W.healthHint} value={draft.injury} maxLength={4000} onChange={(injury) => set({ injury })} />
          <NoteRow label={W.treatment} value={draft.treatment} maxLength={4000} onChange={(treatment) => set({ treatment })} />
        </>
      )}
      <FieldRow>
        <TextRow label={W.daysLost} inputMode="numeric" value={draft.daysLost} maxLength={3} error={errors.daysLost} onChange={(daysLost) => set({ daysLost })} />
        <TextRow label={W.witnesses} value={draft.witnesses} maxLength={4000} onChange={(witnesses) => set({ witnesses })} />
      </FieldRow>
      <FieldSeparator>{W.noticesDue}</FieldSeparator>
      <FieldRow>
        <DateRow label={W.authorityNotifiedOn} value={draft.authorityNotifiedOn} min={draft.occurredOn} format={format.day} error={errors.authorityNotifiedOn} onChange={(authorityNotifiedOn) => set({ authorityNotifiedOn })} />
        <DateRow label={W.insurerNotifiedOn} value={draft.insurerNotifiedOn} min={draft.occurredOn} format={format.day} error={errors.insurerNotifiedOn} onChange={(insurerNotifiedOn) => set({ insurerNotifiedOn })} />
      </FieldRow>
    </PlainFormDialog>
  );
}
