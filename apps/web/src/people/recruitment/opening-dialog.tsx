// Writing an opening or changing a draft or turned-down one: title, what the job involves,
// places, type of employment, the monthly pay budget of a place (for those who see pay),
// the closing day and the branch. A saved change puts the opening back to draft.
import { useState } from "react";
import { DateRow, FieldRow, NoteRow, PlainFormDialog, SelectRow, TextRow, useDimensions } from "@/kit";
import { db } from "@/engine/client";
import { useCheckedSave } from "../checked-save";
import type { PeopleFormat } from "../people-format";
import { checkOpening, openingDraft, openingInput } from "./recruitment-drafts";
import type { EmploymentType, JobOpening } from "./recruitment-types";
import { RECRUITMENT_WORDS as W } from "./recruitment-words";
import { useSeesPay } from "./sees-pay";

export const KIND_ITEMS = (Object.keys(W.employmentTypes) as EmploymentType[]).map((kind) => ({ value: kind, label: W.employmentTypes[kind] }));

export function OpeningDialog({ opening, format, onClose, onSaved }: { opening?: JobOpening; format: PeopleFormat; onClose: () => void; onSaved?: (id: string) => void }) {
  const seesPay = useSeesPay();
  const dimensions = useDimensions();
  const [draft, setDraft] = useState(() => openingDraft(opening, format.codec.format));
  const parse = (text: string) => format.codec.parse(text);
  const { saving, refusal, errors, save: run } = useCheckedSave(draft, (value) => checkOpening(value, parse), onClose);
  const branches = dimensions.on ? dimensions.active.branch : [];
  const save = () =>
    run(async () => {
      const saved = (await db.saveJobOpening(openingInput(draft, opening, parse, seesPay))) as JobOpening;
      onSaved?.(saved.id);
      return W.openingSaved;
    });
  return (
    <PlainFormDialog title={opening ? W.editOpening : W.newOpening} submitLabel={W.save} savingLabel={W.saving} saving={saving} refusal={refusal} onSave={() => void save()} onClose={onClose}>
      <TextRow label={W.jobTitle} value={draft.title} maxLength={120} error={errors.title} autoFocus onChange={(title) => setDraft({ ...draft, title })} />
      <NoteRow label={W.description} value={draft.description} maxLength={4000} onChange={(description) => setDraft({ ...draft, description })} />
      <FieldRow>
        <TextRow label={W.headcount} inputMode="numeric" value={draft.headcount} error={errors.headcount} onChange={(headcount) => setDraft({ ...draft, headcount })} />
        <SelectRow label={W.employmentType} items={KIND_ITEMS} value={draft.employmentType} onChange={(kind) => setDraft({ ...draft, employmentType: kind as EmploymentType })} />
      </FieldRow>
      {seesPay && <TextRow label={W.salaryBudget} hint={W.salaryBudgetHint} inputMode="decimal" value={draft.salaryBudget} error={errors.salaryBudget} onChange={(salaryBudget) => setDraft({ ...draft, salaryBudget })} />}
      <FieldRow>
        <DateRow label={W.closingOn} hint={W.closingOnHint} value={draft.closingOn} min={format.today} format={format.day} onChange={(closingOn) => setDraft({ ...draft, closingOn })} />
        {branches.length > 0 && (
          <SelectRow
            label={W.branch}
            items={[{ value: "", label: W.noBranch }, ...branches.map((branch) => ({ value: branch.id, label: branch.name }))]}
            value={draft.branch}
            onChange={(branch) => setDraft({ ...draft, branch })}
          />
        )}
      </FieldRow>
    </PlainFormDialog>
  );
}
