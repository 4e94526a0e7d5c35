// The final dues of an exit. A draft shows what submitting now would freeze, worked out
// afresh from the books, and its figures can be changed with a note; from submission on
// the frozen dues stand, with the final dues letter.
import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { Button, EmptyState, NoteRow, PlainFormDialog, RetryAlert, SelectRow, Skeleton, TextRow, useMethodsAllowed, useMethodsGranted } from "@/kit";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { formMessage } from "@/notify/errors";
import { toast } from "@/notify/notify";
import { saveQuietly } from "../me/me-files";
import { useDialogSave } from "@/kit/form/dialog-save";
import { usePeopleFormat } from "../people-format";
import { attempt } from "../people-write";
import { DuesTable } from "./dues-table";
import { duesPreviewQuery } from "./exit-reads";
import { FIGURES, withFigure, type Figure } from "./exit-rules";
import type { Exit } from "./exit-types";
import { EXIT_WORDS as W } from "./exit-words";

function FigureDialog({ exit, onClose }: { exit: Exit; onClose: () => void }) {
  const format = usePeopleFormat();
  const [field, setField] = useState<Figure>("salary");
  const [amount, setAmount] = useState("");
  const [note, setNote] = useState("");
  const [error, setError] = useState<string | undefined>();
  const { saving, refusal, save } = useDialogSave(onClose);
  const submit = () => {
    const value = format.codec.parse(amount);
    if (value === null || value < 0) return setError(W.enterAmount);
    void save(async () => {
      await db.updateExit({ id: exit.id, input: withFigure(exit.input, field, { value, note }) });
      return W.figureSaved;
    });
  };
  return (
    <PlainFormDialog title={W.changeTitle} submitLabel={W.changeFigure} savingLabel={W.saving} saving={saving} refusal={refusal} onSave={submit} onClose={onClose}>
      <SelectRow label={W.figure} value={field} onChange={(next) => setField(next as Figure)} items={FIGURES.map((value) => ({ value, label: W.lines[value] }))} />
      <TextRow label={W.amount} inputMode="decimal" error={error} value={amount} onChange={(next) => (setAmount(next), setError(undefined))} />
      <NoteRow label={W.figureNote} hint={W.figureNoteHint} value={note} maxLength={1000} onChange={setNote} />
    </PlainFormDialog>
  );
}

function DraftDues({ exit }: { exit: Exit }) {
  const preview = useQuery(duesPreviewQuery(exit.id, exit.input));
  const canChange = useMethodsAllowed(["updateExit", "settleExit"]);
  const [changing, setChanging] = useState(false);
  const shown = new Set(exit.warnings.map((warning) => warning.code));
  const reset = (field: string) =>
    void attempt(() => db.updateExit({ id: exit.id, input: withFigure(exit.input, field, null) }))
      .then(() => (toast.success(W.figureReset), invalidateBooks()))
      .catch(() => undefined);
  let body;
  if (preview.isPending) body = <Skeleton className="h-48" />;
  else if (preview.isError) body = <RetryAlert title={W.duesFailed} description={formMessage(preview.error)} onRetry={() => void preview.refetch()} error={preview.error} />;
  else body = <DuesTable dues={preview.data} shownCodes={shown} />;
  return (
    <section className="flex flex-col gap-3" aria-label={W.duesPreview}>
      <div className="flex flex-wrap items-center justify-between gap-2">
        <span className="flex flex-col">
          <h2 className="text-sm font-medium">{W.duesPreview}</h2>
          <span className="text-sm text-muted-foreground">{W.duesHint}</span>
        </span>
        {canChange && (
          <Button size="sm" variant="outline" onClick={() => setChanging(true)}>
            {W.changeFigure}
          </Button>
        )}
      </div>
      {canChange && exit.input.overrides.length > 0 && (
        <ul className="flex flex-wrap gap-2">
          {exit.input.overrides.map((override) => (
            <li key={override.field}>
              <Button size="xs" variant="outline" onClick={() => reset(override.field)}>
                {W.resetFigure}: {W.lines[override.field as Figure] ?? override.field}
              </Button>
            </li>
          ))}
        </ul>
      )}
      {body}
      {changing && <FigureDialog exit={exit} onClose={() => setChanging(false)} />}
    </section>
  );
}

export function DuesTab({ exit }: { exit: Exit }) {
  const letter = useMethodsGranted("exitLetterPdf");
  if (exit.status === "draft") return <DraftDues exit={exit} />;
  if (!exit.dues) return <EmptyState size="sm" title={W.noDues} />;
  return (
    <section className="flex flex-col gap-3" aria-label={W.duesFrozen}>
      <div className="flex flex-wrap items-center justify-between gap-2">
        <h2 className="text-sm font-medium">{W.duesFrozen}</h2>
        {letter && (
          <Button size="sm" variant="outline" onClick={saveQuietly(() => db.exitLetterPdf(exit.id))}>
            {W.letterPdf}
          </Button>
        )}
      </div>
      <DuesTable dues={exit.dues} shownCodes={new Set(exit.warnings.map((warning) => warning.code))} />
    </section>
  );
}
