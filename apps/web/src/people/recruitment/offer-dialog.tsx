// Writing or changing the offer: start, type of employment (with the end of a fixed term),
// monthly basic pay, probation, notice, the day to answer by and other terms. A saved
// offer is a draft again and has to be marked sent anew.
import { useState } from "react";
import { DateRow, FieldRow, NoteRow, PlainFormDialog, SelectRow, TextRow } from "@/kit";
import { db } from "@/engine/client";
import { useCheckedSave } from "../checked-save";
import type { PeopleFormat } from "../people-format";
import { KIND_ITEMS } from "./opening-dialog";
import { checkOffer, offerDraft, offerInput } from "./recruitment-drafts";
import type { Candidate, EmploymentType, JobOpening } from "./recruitment-types";
import { RECRUITMENT_WORDS as W } from "./recruitment-words";

export function OfferDialog({ candidate, opening, format, onClose }: { candidate: Candidate; opening: JobOpening | undefined; format: PeopleFormat; onClose: () => void }) {
  const [draft, setDraft] = useState(() => offerDraft(candidate.offer, opening, format.today, format.codec.format));
  const parse = (text: string) => format.codec.parse(text);
  const { saving, refusal, errors, save: run } = useCheckedSave(draft, (value) => checkOffer(value, parse), onClose);
  const save = () =>
    run(async () => {
      await db.saveJobOffer(offerInput(draft, candidate.id, parse));
      return W.offerSaved;
    });
  return (
    <PlainFormDialog title={candidate.offer ? W.changeOffer : W.writeOffer} submitLabel={W.save} savingLabel={W.saving} saving={saving} refusal={refusal} onSave={() => void save()} onClose={onClose}>
      <FieldRow>
        <DateRow label={W.startDate} value={draft.startDate} format={format.day} onChange={(startDate) => setDraft({ ...draft, startDate })} />
        <SelectRow label={W.employmentType} items={KIND_ITEMS} value={draft.contractKind} onChange={(kind) => setDraft({ ...draft, contractKind: kind as EmploymentType })} />
      </FieldRow>
      <FieldRow>
        <TextRow label={W.salary} inputMode="decimal" value={draft.salary} error={errors.salary} onChange={(salary) => setDraft({ ...draft, salary })} />
        <DateRow label={W.endDate} hint={W.endDateHint} value={draft.endDate} min={draft.startDate} format={format.day} error={errors.endDate} onChange={(endDate) => setDraft({ ...draft, endDate })} />
      </FieldRow>
      <FieldRow>
        <TextRow label={W.probationMonths} inputMode="numeric" value={draft.probationMonths} error={errors.probationMonths} onChange={(probationMonths) => setDraft({ ...draft, probationMonths })} />
        <TextRow label={W.noticeDays} inputMode="numeric" value={draft.noticeDays} error={errors.noticeDays} onChange={(noticeDays) => setDraft({ ...draft, noticeDays })} />
      </FieldRow>
      <DateRow label={W.respondBy} value={draft.respondBy} min={format.today} format={format.day} onChange={(respondBy) => setDraft({ ...draft, respondBy })} />
      <NoteRow label={W.terms} value={draft.terms} maxLength={4000} onChange={(terms) => setDraft({ ...draft, terms })} />
    </PlainFormDialog>
  );
}
