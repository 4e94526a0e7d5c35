// The dialogs that write cycles and reviews: a cycle's name, period and due dates; the
// people a cycle reviews; a review's weighted goals; a check-in; and the ratings of a
// manager review or of the employee's self review. Each keeps the engine's refusal in its
// own words and stays open.
import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { Button, Checkbox, DateRow, NoteRow, PlainFormDialog, SelectRow, TextRow } from "@/kit";
import { db } from "@/engine/client";
import { useDialogSave } from "@/kit/form/dialog-save";
import { usePeopleFormat } from "../people-format";
import { directoryQuery } from "../people-reads";
import { blankGoal, goalRowsOf, goalsInput, progressOf, RATINGS, ratingsOf, weightTotal, type GoalRow, type RatingRow } from "./perf-rules";
import type { PerfCycle, PerfReview } from "./perf-types";
import { PERF_WORDS as W } from "./perf-words";

export function CycleDialog({ cycle, onClose, onSaved }: { cycle: PerfCycle | null; onClose: () => void; onSaved?: (id: string) => void }) {
  const format = usePeopleFormat();
  const [name, setName] = useState(cycle?.name ?? "");
  const [periodStart, setStart] = useState(cycle?.periodStart ?? "");
  const [periodEnd, setEnd] = useState(cycle?.periodEnd ?? "");
  const [selfDue, setSelfDue] = useState(cycle?.selfReviewDue ?? "");
  const [managerDue, setManagerDue] = useState(cycle?.managerReviewDue ?? "");
  const { saving, refusal, save } = useDialogSave(onClose);
  const submit = () =>
    void save(async () => {
      const input = { ...(cycle ? { id: cycle.id } : {}), name, periodStart, periodEnd, ...(selfDue ? { selfReviewDue: selfDue } : {}), ...(managerDue ? { managerReviewDue: managerDue } : {}) };
      const saved = (await db.savePerfCycle(input)) as PerfCycle;
      onSaved?.(saved.id);
      return W.cycleSaved(saved.name);
    });
  return (
    <PlainFormDialog title={cycle ? cycle.name : W.newCycle} submitLabel={W.save} savingLabel={W.saving} saving={saving} refusal={refusal} onSave={submit} onClose={onClose}>
      <TextRow label={W.cycleName} hint={W.cycleNameHint} value={name} maxLength={120} onChange={setName} />
      <DateRow label={W.periodStart} value={periodStart} format={format.day} onChange={setStart} />
      <DateRow label={W.periodEnd} value={periodEnd} min={periodStart || undefined} format={format.day} onChange={setEnd} />
      <DateRow label={W.selfReviewDue} value={selfDue} min={periodStart || undefined} format={format.day} onChange={setSelfDue} />
      <DateRow label={W.managerReviewDue} value={managerDue} min={periodStart || undefined} format={format.day} onChange={setManagerDue} />
    </PlainFormDialog>
  );
}

export function AddPeopleDialog({ cycle, onClose }: { cycle: PerfCycle; onClose: () => void }) {
  const people = useQuery(directoryQuery("active", "")).data ?? [];
  const [chosen, setChosen] = useState<ReadonlySet<string>>(new Set());
  const { saving, refusal, save } = useDialogSave(onClose);
  const toggle = (id: string, on: boolean) => setChosen((current) => (on ? new Set([...current, id]) : new Set([...current].filter((other) => other !== id))));
  const submit = () =>
    void save(async () => {
      const reviews = (await db.addPerfReviews({ cycleId: cycle.id, employeeIds: [...chosen] })) as PerfReview[];
      return W.peopleAdded(reviews.length);
    });
  return (
    <PlainFormDialog title={W.addPeople} submitLabel={W.addPeople} savingLabel={W.adding} saving={saving} refusal={refusal} onSave={submit} onClose={onClose}>
      <p className="text-sm text-muted-foreground">{W.addPeopleHint}</p>
      <ul className="flex max-h-72 flex-col gap-2 overflow-y-auto">
        {people.map((person) => (
          <li key={person.id}>
            <label className="flex items-center gap-2 text-sm">
              <Checkbox checked={chosen.has(person.id)} onCheckedChange={(on) => toggle(person.id, on)} />
              {person.name}
            </label>
          </li>
        ))}
      </ul>
    </PlainFormDialog>
  );
}

export function GoalsDialog({ review, onClose }: { review: PerfReview; onClose: () => void }) {
  const [rows, setRows] = useState<GoalRow[]>(() => goalRowsOf(review));
  const { saving, refusal, save } = useDialogSave(onClose);
  const change = (at: number, patch: Partial<GoalRow>) => setRows((current) => current.map((row, index) => (index === at ? { ...row, ...patch } : row)));
  const submit = () =>
    void save(async () => {
      await db.savePerfGoals(goalsInput(review.id, rows));
      return W.goalsSaved;
    });
  return (
    <PlainFormDialog title={W.goalsTitle(review.employeeName)} submitLabel={W.save} savingLabel={W.saving} saving={saving} refusal={refusal} onSave={submit} onClose={onClose}>
      {rows.map((row, index) => (
        <fieldset key={index} className="flex flex-col gap-3 rounded-md border p-3" data-slot="goal-row">
          <TextRow label={W.goalTitle(index + 1)} value={row.title} maxLength={200} onChange={(title) => change(index, { title })} />
          <NoteRow label={W.goalDetail} value={row.detail} maxLength={2000} onChange={(detail) => change(index, { detail })} />
          <div className="flex items-end justify-between gap-2">
            <div className="w-32">
              <TextRow label={W.goalWeight} value={row.weight} inputMode="numeric" maxLength={3} onChange={(weight) => change(index, { weight })} />
            </div>
            {rows.length > 1 && (
              <Button size="sm" variant="ghost" onClick={() => setRows((current) => current.filter((_, other) => other !== index))}>
                {W.removeGoal(index + 1)}
              </Button>
            )}
          </div>
        </fieldset>
      ))}
      <div className="flex flex-wrap items-center justify-between gap-2">
        <span className="text-sm text-muted-foreground" aria-live="polite">
          {W.weightTotal(weightTotal(rows))}
        </span>
        {rows.length < 20 && (
          <Button size="sm" variant="outline" onClick={() => setRows((current) => [...current, blankGoal()])}>
            {W.addGoal}
          </Button>
        )}
      </div>
    </PlainFormDialog>
  );
}

/** A check-in, by HR (`addPerfCheckIn`) or by the employee on their own review (`addMyCheckIn`). */
export function CheckInDialog({ reviewId, mine, onClose }: { reviewId: string; mine: boolean; onClose: () => void }) {
  const format = usePeopleFormat();
  const [onDate, setOnDate] = useState(format.today);
  const [note, setNote] = useState("");
  const [progress, setProgress] = useState("");
  const [badProgress, setBadProgress] = useState(false);
  const { saving, refusal, save } = useDialogSave(onClose);
  const submit = () => {
    const percent = progressOf(progress);
    if (percent === undefined) return setBadProgress(true);
    const input = { reviewId, onDate, note, ...(percent === null ? {} : { progress: percent }) };
    void save(async () => {
      await (mine ? db.addMyCheckIn(input) : db.addPerfCheckIn(input));
      return W.checkInAdded;
    });
  };
  return (
    <PlainFormDialog title={W.checkInTitle} submitLabel={W.addCheckIn} savingLabel={W.saving} saving={saving} refusal={refusal} onSave={submit} onClose={onClose}>
      <DateRow label={W.checkInDate} value={onDate} max={format.today} format={format.day} onChange={setOnDate} />
      <NoteRow label={W.checkInNote} value={note} maxLength={2000} onChange={setNote} />
      <TextRow label={W.checkInProgress} hint={W.checkInProgressHint} error={badProgress ? W.badProgress : undefined} value={progress} inputMode="numeric" maxLength={3} onChange={(next) => (setProgress(next), setBadProgress(false))} />
    </PlainFormDialog>
  );
}

const ratingItems = RATINGS.map((rating) => ({ value: String(rating), label: W.rating(rating) }));

/**
 * The ratings of a review: one per goal with a comment, then the overall comment; the
 * manager's also carries the overall rating and needs the comment, the employee's
 * (`self`) goes once and for all.
 */
export function RatingsDialog({ review, side, onClose }: { review: PerfReview; side: "manager" | "self"; onClose: () => void }) {
  const manager = side === "manager";
  const seed = (goal: PerfReview["goals"][number]): RatingRow => {
    const rating = manager ? goal.managerRating : goal.selfRating;
    return { rating: rating === null ? "" : String(rating), comment: (manager ? goal.managerComment : goal.selfComment) ?? "" };
  };
  const [rows, setRows] = useState<Record<string, RatingRow>>(() => Object.fromEntries(review.goals.map((goal) => [goal.id, seed(goal)])));
  const [overall, setOverall] = useState(manager && review.managerRating !== null ? String(review.managerRating) : "");
  const [comment, setComment] = useState(manager ? (review.managerComment ?? "") : "");
  const { saving, refusal, save } = useDialogSave(onClose);
  const change = (goalId: string, patch: Partial<RatingRow>) => setRows((current) => ({ ...current, [goalId]: { ...current[goalId]!, ...patch } }));
  const submit = () =>
    void save(async () => {
      const goals = ratingsOf(review, rows);
      if (manager) await db.submitManagerReview({ reviewId: review.id, goals, rating: Number(overall || 0), comment });
      else await db.mySelfReview({ reviewId: review.id, goals, comment });
      return manager ? W.managerReviewSent : W.selfReviewSent;
    });
  return (
    <PlainFormDialog
      title={manager ? W.managerReviewTitle(review.employeeName) : W.selfReviewTitle}
      submitLabel={W.submit}
      savingLabel={W.sending}
      saving={saving}
      refusal={refusal}
      onSave={submit}
      onClose={onClose}
    >
      {!manager && <p className="text-sm text-muted-foreground">{W.selfReviewHint}</p>}
      {review.goals.map((goal) => (
        <fieldset key={goal.id} className="flex flex-col gap-3 rounded-md border p-3" data-slot="goal-rating">
          <legend className="px-1 text-sm font-medium">
            {goal.title} · {W.weight(goal.weight)}
          </legend>
          <SelectRow label={W.ratingOf(goal.title)} placeholder={W.chooseRating} value={rows[goal.id]?.rating ?? ""} items={ratingItems} onChange={(rating) => change(goal.id, { rating })} />
          <NoteRow label={W.commentOf(goal.title)} value={rows[goal.id]?.comment ?? ""} maxLength={2000} onChange={(next) => change(goal.id, { comment: next })} />
        </fieldset>
      ))}
      {manager && <SelectRow label={W.overallRating} placeholder={W.chooseRating} value={overall} items={ratingItems} onChange={setOverall} />}
      <NoteRow label={manager ? W.comments : W.commentsOptional} value={comment} maxLength={4000} onChange={setComment} />
    </PlainFormDialog>
  );
}
