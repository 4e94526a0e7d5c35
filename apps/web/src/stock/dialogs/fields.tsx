// The labelled controls of the stock dialogs: a kit control with its label, hint and
// the check's message under it.
import { useId, type ReactNode } from "react";
import { Alert, AlertDescription, DatePicker, Field, FieldDescription, FieldError, FieldLabel, FormDialog, Input, Select, Switch, type SelectItem } from "@/kit";
import { DIALOG_WORDS } from "@/stock-common/stock-words";

interface RowProps {
  label: string;
  hint?: ReactNode;
  error?: string;
}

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

export function TextRow({ label, hint, error, value, onChange, inputMode, maxLength, autoFocus }: RowProps & { value: string; onChange: (value: string) => void; inputMode?: "decimal" | "text"; maxLength?: number; autoFocus?: boolean }) {
  const id = useId();
  return (
    <Shell id={id} label={label} hint={hint} error={error}>
      <Input
        id={id}
        value={value}
        inputMode={inputMode}
        maxLength={maxLength}
        autoFocus={autoFocus}
        aria-invalid={error ? true : undefined}
        aria-describedby={error ? `${id}-error` : hint ? `${id}-hint` : undefined}
        onChange={(event) => onChange(event.target.value)}
      />
    </Shell>
  );
}

export function SelectRow({ label, hint, error, value, onChange, items }: RowProps & { value: string; onChange: (value: string) => void; items: SelectItem[] }) {
  const id = useId();
  return (
    <Shell id={id} label={label} hint={hint} error={error}>
      <Select id={id} items={items} value={value} onValueChange={onChange} aria-label={label} aria-invalid={error ? true : undefined} />
    </Shell>
  );
}

export function DateRow({ label, hint, error, value, onChange, format }: RowProps & { value: string; onChange: (value: string) => void; format?: (date: string) => string }) {
  const id = useId();
  return (
    <Shell id={id} label={label} hint={hint} error={error}>
      <DatePicker id={id} value={value} onValueChange={(next) => onChange(next ?? "")} formatDate={format} aria-label={label} />
    </Shell>
  );
}

export function SwitchRow({ label, hint, checked, onChange }: { label: string; hint?: ReactNode; checked: boolean; onChange: (checked: boolean) => void }) {
  const id = useId();
  return (
    <Field orientation="horizontal" className="items-start justify-between">
      <div className="flex flex-col gap-1">
        <FieldLabel htmlFor={id}>{label}</FieldLabel>
        {hint && <FieldDescription>{hint}</FieldDescription>}
      </div>
      <Switch id={id} checked={checked} onCheckedChange={onChange} aria-label={label} />
    </Field>
  );
}

/** A stock dialog: its form saved by Enter or the button, the engine's refusal above its fields. */
export function StockDialog({ title, saving, refusal, onSave, onClose, children }: { title: string; saving: boolean; refusal: string | null; onSave: () => void; onClose: () => void; children: ReactNode }) {
  return (
    <FormDialog
      title={title}
      submitLabel={DIALOG_WORDS.save}
      savingLabel={DIALOG_WORDS.saving}
      saving={saving}
      onSubmit={(event) => {
        event?.preventDefault();
        onSave();
      }}
      onClose={onClose}
    >
      {refusal && (
        <Alert variant="destructive" data-slot="refusal">
          <AlertDescription>{refusal}</AlertDescription>
        </Alert>
      )}
      {children}
    </FormDialog>
  );
}
