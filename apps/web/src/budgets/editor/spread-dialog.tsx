// "Spread a year": one account's amount for the year over the twelve months, evenly or
// in last year's monthly pattern; the engine spreads it and saves the revision. An
// approved revision needs a note for the change.
import { useState, type FormEvent } from "react";
import { Field, FieldDescription, FieldError, FieldLabel, type FieldMoneyCodec, FormDialog, Input, RadioGroup, RefusalAlert, Textarea } from "@/kit";
import { formMessage } from "@/notify/errors";
import { WORDS } from "../budget-words";
import { readCell } from "./grid-rules";

export const SPREAD_NOTE_MAX = 500;

export interface SpreadRequest {
  annual: number;
  seasonal: boolean;
  note: string | null;
}

export interface SpreadDialogProps {
  accountName: string;
  /** The row's current total, the amount the dialog starts from. */
  total: number;
  approved: boolean;
  money: FieldMoneyCodec;
  onSpread: (request: SpreadRequest) => Promise<void>;
  onClose: () => void;
}

export function SpreadDialog({ accountName, total, approved, money, onSpread, onClose }: SpreadDialogProps) {
  const [amount, setAmount] = useState(() => money.format(total));
  const [pattern, setPattern] = useState<"even" | "seasonal">("even");
  const [note, setNote] = useState("");
  const [tried, setTried] = useState(false);
  const [saving, setSaving] = useState(false);
  const [refusal, setRefusal] = useState<string | null>(null);
  const annual = amount.trim() === "" ? null : readCell(amount, money);
  const amountError = tried && annual === null ? WORDS.badAmount : null;
  const noteError = tried && approved && !note.trim() ? WORDS.addNote : null;

  const submit = async (event?: FormEvent) => {
    event?.preventDefault();
    setTried(true);
    if (saving || annual === null || (approved && !note.trim())) return;
    setSaving(true);
    setRefusal(null);
    try {
      await onSpread({ annual, seasonal: pattern === "seasonal", note: approved ? note.trim() : null });
    } catch (error) {
      setRefusal(formMessage(error));
      setSaving(false);
      return;
    }
    onClose();
  };

  return (
    <FormDialog title={WORDS.spreadRow(accountName)} submitLabel={WORDS.spread} savingLabel={WORDS.saving} saving={saving} onSubmit={(event) => void submit(event)} onClose={onClose}>
      <RefusalAlert refusal={refusal} />
      <Field>
        <FieldLabel htmlFor="spread-amount">{WORDS.annual}</FieldLabel>
        <Input
          id="spread-amount"
          inputMode="decimal"
          autoFocus
          value={amount}
          aria-invalid={!!amountError || undefined}
          aria-describedby={amountError ? "spread-amount-error" : undefined}
          onChange={(event) => setAmount(event.target.value)}
        />
        <FieldError id="spread-amount-error" messages={amountError ? [amountError] : []} />
      </Field>
      <Field>
        <FieldLabel id="spread-pattern-label">{WORDS.spread}</FieldLabel>
        <RadioGroup
          aria-labelledby="spread-pattern-label"
          options={[
            { value: "even", label: WORDS.evenly },
            { value: "seasonal", label: WORDS.likeLastYear },
          ]}
          value={pattern}
          onValueChange={(value) => setPattern(value as "even" | "seasonal")}
        />
        <FieldDescription>{WORDS.likeLastYearHint}</FieldDescription>
      </Field>
      {approved && (
        <Field>
          <FieldLabel htmlFor="spread-note">{WORDS.note}</FieldLabel>
          <Textarea
            id="spread-note"
            rows={2}
            maxLength={SPREAD_NOTE_MAX}
            value={note}
            aria-invalid={!!noteError || undefined}
            aria-describedby={noteError ? "spread-note-error" : undefined}
            onChange={(event) => setNote(event.target.value)}
          />
          <FieldError id="spread-note-error" messages={noteError ? [noteError] : []} />
        </Field>
      )}
    </FormDialog>
  );
}
