// Adding a candidate to an open opening, or changing one's name, contacts, where they
// heard of the opening and notes. A candidate always stays with their opening.
import { useState } from "react";
import { FieldRow, NoteRow, PlainFormDialog, TextRow } from "@/kit";
import { db } from "@/engine/client";
import { useCheckedSave } from "../checked-save";
import { candidateDraft, candidateInput, checkCandidate } from "./recruitment-drafts";
import type { Candidate } from "./recruitment-types";
import { RECRUITMENT_WORDS as W } from "./recruitment-words";

export function CandidateDialog({ openingId, candidate, onClose }: { openingId: string; candidate?: Candidate; onClose: () => void }) {
  const [draft, setDraft] = useState(() => candidateDraft(candidate));
  const { saving, refusal, errors, save: run } = useCheckedSave(draft, checkCandidate, onClose);
  const save = () =>
    run(async () => {
      await db.saveCandidate(candidateInput(draft, openingId, candidate?.id ?? null));
      return W.candidateSaved;
    });
  return (
    <PlainFormDialog title={candidate ? W.editCandidate : W.addCandidate} submitLabel={W.save} savingLabel={W.saving} saving={saving} refusal={refusal} onSave={() => void save()} onClose={onClose}>
      <TextRow label={W.candidateName} value={draft.name} maxLength={120} error={errors.name} autoFocus onChange={(name) => setDraft({ ...draft, name })} />
      <FieldRow>
        <TextRow label={W.email} value={draft.email} maxLength={254} error={errors.email} onChange={(email) => setDraft({ ...draft, email })} />
        <TextRow label={W.phone} value={draft.phone} maxLength={32} error={errors.phone} onChange={(phone) => setDraft({ ...draft, phone })} />
      </FieldRow>
      <TextRow label={W.source} value={draft.source} maxLength={120} onChange={(source) => setDraft({ ...draft, source })} />
      <NoteRow label={W.notes} value={draft.notes} maxLength={4000} onChange={(notes) => setDraft({ ...draft, notes })} />
    </PlainFormDialog>
  );
}
