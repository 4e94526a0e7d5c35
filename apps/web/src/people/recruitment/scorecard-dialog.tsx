// Scoring an interview: who interviewed and when (not ahead of today), a score of 1 to 5 for
// each criterion (three offered to start with, each renamable, up to twenty), the verdict
// and notes.
import { useState } from "react";
import { Button, DateRow, FieldError, FieldRow, Input, NoteRow, PlainFormDialog, Select, SelectRow, TextRow } from "@/kit";
import { db } from "@/engine/client";
import { useCheckedSave } from "../checked-save";
import type { PeopleFormat } from "../people-format";
import { checkScorecard, scorecardDraft, scorecardInput, type ScoreDraft } from "./recruitment-drafts";
import type { Recommendation, Scorecard } from "./recruitment-types";
import { RECRUITMENT_WORDS as W } from "./recruitment-words";

const SCORE_ITEMS = ["1", "2", "3", "4", "5"].map((score) => ({ value: score, label: score }));
const VERDICT_ITEMS = (Object.keys(W.recommendations) as Recommendation[]).map((value) => ({ value, label: W.recommendations[value] }));
const MAX_CRITERIA = 20;

export function ScorecardDialog({ candidateId, scorecard, format, onClose }: { candidateId: string; scorecard?: Scorecard; format: PeopleFormat; onClose: () => void }) {
  const [draft, setDraft] = useState(() => scorecardDraft(scorecard, format.today));
  const { saving, refusal, errors, save: run } = useCheckedSave(draft, (value) => checkScorecard(value, format.today), onClose);
  const setRow = (index: number, row: Partial<ScoreDraft>) => setDraft({ ...draft, scores: draft.scores.map((old, at) => (at === index ? { ...old, ...row } : old)) });
  const save = () =>
    run(async () => {
      await db.saveScorecard(scorecardInput(draft, candidateId, scorecard?.id ?? null));
      return W.scorecardSaved;
    });
  return (
    <PlainFormDialog title={scorecard ? W.editScorecard : W.addScorecard} submitLabel={W.save} savingLabel={W.saving} saving={saving} refusal={refusal} onSave={() => void save()} onClose={onClose}>
      <FieldRow>
        <TextRow label={W.interviewer} value={draft.interviewer} maxLength={120} error={errors.interviewer} autoFocus onChange={(interviewer) => setDraft({ ...draft, interviewer })} />
        <DateRow label={W.interviewOn} value={draft.interviewOn} max={format.today} format={format.day} error={errors.interviewOn} onChange={(interviewOn) => setDraft({ ...draft, interviewOn })} />
      </FieldRow>
      <fieldset className="flex flex-col gap-2">
        <legend className="mb-1 text-sm font-medium">{W.criteria}</legend>
        {draft.scores.map((row, index) => (
          <div key={index} className="flex flex-col gap-1">
            <div className="flex items-center gap-2">
              <Input
                aria-label={`${W.criterion} ${index + 1}`}
                value={row.criterion}
                maxLength={120}
                aria-invalid={errors[`criterion${index}`] ? true : undefined}
                onChange={(event) => setRow(index, { criterion: event.target.value })}
                className="min-w-0 flex-1"
              />
              <Select aria-label={W.scoreFor(row.criterion)} className="w-20" items={SCORE_ITEMS} value={row.score} placeholder="–" onValueChange={(score) => setRow(index, { score })} />
              <Button size="icon-sm" variant="ghost" aria-label={W.removeCriterion(row.criterion)} disabled={draft.scores.length === 1} onClick={() => setDraft({ ...draft, scores: draft.scores.filter((_, at) => at !== index) })}>
                ×
              </Button>
            </div>
            <FieldError messages={[errors[`criterion${index}`] ?? errors[`score${index}`] ?? ""].filter(Boolean)} />
          </div>
        ))}
        {errors.scores && <FieldError messages={[errors.scores]} />}
        {draft.scores.length < MAX_CRITERIA && (
          <Button size="sm" variant="ghost" className="self-start" onClick={() => setDraft({ ...draft, scores: [...draft.scores, { criterion: "", score: "" }] })}>
            {W.addCriterion}
          </Button>
        )}
      </fieldset>
      <SelectRow label={W.recommendation} placeholder={W.chooseRecommendation} items={VERDICT_ITEMS} value={draft.recommendation} error={errors.recommendation} onChange={(value) => setDraft({ ...draft, recommendation: value as Recommendation })} />
      <NoteRow label={W.notes} value={draft.notes} maxLength={4000} onChange={(notes) => setDraft({ ...draft, notes })} />
    </PlainFormDialog>
  );
}
