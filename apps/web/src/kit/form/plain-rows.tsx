// Labelled controls for dialogs that keep their own state rather than a form's: a kit
// control with its label, hint and the check's message under it, and the dialog that
// shows the engine's refusal above them and stays open.
import { useId, type ReactNode } from "react";
import { RefusalAlert } from "../ui/alert";
import { FormDialog } from "../overlays/form-dialog";
import { DatePicker } from "../pickers/date-picker";
import { Select, type SelectItem } from "../pickers/select";
import { Input, Switch, Textarea } from "../ui/controls";
import { Field, FieldDescription, FieldError, FieldLabel } from "./layout";

interface RowProps {
  label: string;
  hint?: ReactNode;
  error?: string;
}

type Change = { value: string; onChange: (value: string) => void };

function Shell({ label, hint, error, id, children }: RowProps & { id: string; children: ReactNode }) {
  return (
    <Field data-invalid={error ? true : undefined}>
      <FieldLabel htmlFor={id}>{label}</FieldLabel>
      {children}
      {hint && !error && <FieldDescription id={`${id}-hint`}>{hint}</FieldDescription>}
      <FieldError id={`${id}-error`} messages={error ? [error] : []} />
    </Field>
  );
}

// The message is read out in place of the hint while it shows.
const described = (id: string, error?: string, hint?: ReactNode) => (error ? `${id}-error` : hint ? `${id}-hint` : undefined);

export function TextRow({ label, hint, error, value, onChange, inputMode, maxLength, placeholder, disabled, autoFocus }: RowProps & Change & { inputMode?: "decimal" | "text" | "numeric"; maxLength?: number; placeholder?: string; disabled?: boolean; autoFocus?: boolean }) {
  const id = useId();
  return (
    <Shell id={id} label={label} hint={hint} error={error}>
      <Input
        id={id}
        value={value}
        inputMode={inputMode}
        maxLength={maxLength}
        placeholder={placeholder}
        disabled={disabled}
        autoFocus={autoFocus}
        aria-invalid={error ? true : undefined}
        aria-describedby={described(id, error, hint)}
        onChange={(event) => onChange(event.target.value)}
      />
    </Shell>
  );
}

export function NoteRow({ label, hint, error, value, onChange, maxLength, placeholder }: RowProps & Change & { maxLength: number; placeholder?: string }) {
  const id = useId();
  return (
    <Shell id={id} label={label} hint={hint} error={error}>
      <Textarea id={id} rows={2} value={value} maxLength={maxLength} placeholder={placeholder} aria-invalid={error ? true : undefined} aria-describedby={described(id, error, hint)} onChange={(event) => onChange(event.target.value)} />
    </Shell>
  );
}

export function SelectRow({ label, hint, error, value, onChange, items, placeholder }: RowProps & Change & { items: SelectItem[]; placeholder?: string }) {
  const id = useId();
  return (
    <Shell id={id} label={label} hint={hint} error={error}>
      <Select id={id} items={items} value={value} placeholder={placeholder} onValueChange={onChange} aria-label={label} aria-invalid={error ? true : undefined} aria-describedby={described(id, error, hint)} />
    </Shell>
  );
}

export function DateRow({ label, hint, error, value, onChange, max, min, format }: RowProps & Change & { max?: string; min?: string; format?: (date: string) => string }) {
  const id = useId();
  return (
    <Shell id={id} label={label} hint={hint} error={error}>
      <DatePicker id={id} value={value} max={max} min={min} onValueChange={(next) => onChange(next ?? "")} formatDate={format} aria-label={label} aria-invalid={error ? true : undefined} />
    </Shell>
  );
}

export function SwitchRow({ label, hint, checked, onChange }: { label: string; hint?: ReactNode; checked: boolean; onChange: (checked: boolean) => void }) {
  const id = useId();
  return (
    <Field orientation="horizontal" className={hint ? "items-start justify-between" : "items-center justify-between"}>
      <div className="flex flex-col gap-1">
        <FieldLabel htmlFor={id}>{label}</FieldLabel>
        {hint && <FieldDescription>{hint}</FieldDescription>}
      </div>
      <Switch id={id} checked={checked} onCheckedChange={onChange} aria-label={label} />
    </Field>
  );
}

/** A dialog saved by Enter or its button; the engine's refusal shows above its fields and it stays open. */
export function PlainFormDialog({ title, submitLabel, savingLabel, saving, refusal, onSave, onClose, children }: { title: string; submitLabel: string; savingLabel: string; saving: boolean; refusal: string | null; onSave: () => void; onClose: () => void; children: ReactNode }) {
  return (
    <FormDialog
      title={title}
      submitLabel={submitLabel}
      savingLabel={savingLabel}
      saving={saving}
      onSubmit={(event) => {
        event?.preventDefault();
        onSave();
      }}
      onClose={onClose}
    >
      <RefusalAlert refusal={refusal} />
      {children}
    </FormDialog>
  );
}
