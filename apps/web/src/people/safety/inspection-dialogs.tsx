// Writing an inspection checklist (its checks one a line, how often and from when) and
// recording an inspection: each check passed or failed with a note, who inspected and
// the general findings.
import { useState } from "react";
import { DateRow, FieldRow, NoteRow, PlainFormDialog, SelectRow, SwitchRow, TextRow } from "@/kit";
import { db } from "@/engine/client";
import { useCheckedSave } from "../checked-save";
import type { PeopleFormat } from "../people-format";
import { checkInspection, checkTemplate, inspectionDraft, inspectionInput, templateDraft, templateInput } from "./safety-rules";
import type { Every, InspectionTemplate } from "./safety-types";
import { SAFETY_WORDS as W } from "./safety-words";

const EVERIES = (Object.keys(W.everies) as Every[]).map((value) => ({ value, label: W.everies[value] }));

export function TemplateDialog({ template, format, onClose }: { template?: InspectionTemplate; format: PeopleFormat; onClose: () => void }) {
  const [draft, setDraft] = useState(() => templateDraft(template, format.today));
  const { saving, refusal, errors, save } = useCheckedSave(draft, checkTemplate, onClose);
  const write = () =>
    save(async () => {
      await db.saveInspectionTemplate(templateInput(draft, template?.id ?? null));
      return W.checklistSaved;
    });
  return (
    <PlainFormDialog title={template ? W.editChecklist(template.input.name) : W.newChecklist} submitLabel={W.save} savingLabel={W.saving} saving={saving} refusal={refusal} onSave={() => void write()} onClose={onClose}>
      <FieldRow>
        <TextRow label={W.checklistName} value={draft.name} maxLength={120} error={errors.name} onChange={(name) => setDraft({ ...draft, name })} />
        <TextRow label={W.area} value={draft.area} maxLength={120} onChange={(area) => setDraft({ ...draft, area })} />
      </FieldRow>
      <FieldRow>
        <SelectRow label={W.every} items={EVERIES} value={draft.every} onChange={(every) => setDraft({ ...draft, every: every as Every })} />
        <DateRow label={W.startsOn} value={draft.startsOn} format={format.day} onChange={(startsOn) => setDraft({ ...draft, startsOn })} />
      </FieldRow>
      <NoteRow label={W.items} value={draft.items} maxLength={20200} error={errors.items} onChange={(items) => setDraft({ ...draft, items })} />
      {template && <SwitchRow label={W.archived} hint={W.archivedHint} checked={draft.archived} onChange={(archived) => setDraft({ ...draft, archived })} />}
    </PlainFormDialog>
  );
}

export function InspectionDialog({ template, format, onClose }: { template: InspectionTemplate; format: PeopleFormat; onClose: () => void }) {
  const [draft, setDraft] = useState(() => inspectionDraft(template, format.today));
  const { saving, refusal, errors, save } = useCheckedSave(draft, (value) => checkInspection(value, format.today), onClose);
  const setResult = (at: number, change: Partial<(typeof draft.results)[number]>) => setDraft({ ...draft, results: draft.results.map((result, index) => (index === at ? { ...result, ...change } : result)) });
  const write = () =>
    save(async () => {
      await db.recordInspection(inspectionInput(draft, template.id));
      return W.inspectionSaved;
    });
  return (
    <PlainFormDialog title={W.recordTitle(template.input.name)} submitLabel={W.record} savingLabel={W.saving} saving={saving} refusal={refusal} onSave={() => void write()} onClose={onClose}>
      <FieldRow>
        <DateRow label={W.doneOn2} value={draft.doneOn} max={format.today} format={format.day} error={errors.doneOn} onChange={(doneOn) => setDraft({ ...draft, doneOn })} />
        <TextRow label={W.inspector} value={draft.inspector} maxLength={120} error={errors.inspector} onChange={(inspector) => setDraft({ ...draft, inspector })} />
      </FieldRow>
      <ol className="flex flex-col gap-3">
        {draft.results.map((result, at) => (
          <li key={result.item} className="flex flex-col gap-2 rounded-md border p-3">
            <SwitchRow label={result.item} hint={result.ok ? W.passed : W.failed} checked={result.ok} onChange={(ok) => setResult(at, { ok })} />
            {!result.ok && <TextRow label={W.checkNote(result.item)} value={result.note} maxLength={1000} error={errors[`results.${at}`]} onChange={(note) => setResult(at, { note })} />}
          </li>
        ))}
      </ol>
      <NoteRow label={W.generalFindings} value={draft.findings} maxLength={4000} onChange={(findings) => setDraft({ ...draft, findings })} />
    </PlainFormDialog>
  );
}
