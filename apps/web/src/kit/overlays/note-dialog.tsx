// A confirmation that asks for a note (and optionally a date): reversing, rejecting,
// closing a period. A required note must say something, not just spaces.
import { useId, useState } from "react";
import { DatePicker } from "../pickers/date-picker";
import { GatedConfirmDialog, type ConfirmDialogProps } from "./confirm";
import { FieldError } from "../form/layout";

export interface NoteDialogProps extends Omit<ConfirmDialogProps, "onConfirm"> {
  method: string | readonly string[];
  label?: string;
  placeholder?: string;
  /** Shown under the note when it is required and left empty. */
  needNote?: string;
  noteOptional?: boolean;
  /** A refusal of the note by whoever it was sent to, shown at the field until the note changes. */
  noteError?: string | null;
  date?: { label: string; value?: string; min?: string; max?: string };
  onConfirm: (note: string, date: string) => void | Promise<unknown>;
}

export function NoteDialog({
  method,
  label = "Note",
  placeholder,
  needNote = "Write a note first.",
  noteOptional = false,
  noteError = null,
  date,
  onConfirm,
  open: openProp,
  onOpenChange,
  children,
  ...confirmProps
}: NoteDialogProps) {
  const [ownOpen, setOwnOpen] = useState(false);
  const [note, setNote] = useState("");
  const [day, setDay] = useState<string | null>(null);
  const [message, setMessage] = useState<string | null>(null);
  const [editedSinceError, setEditedSinceError] = useState(false);
  const noteId = useId();
  const open = openProp ?? ownOpen;
  const shown = message ?? (noteError && !editedSinceError ? noteError : null);

  const changeOpen = (next: boolean) => {
    if (!next) {
      setNote("");
      setDay(null);
      setMessage(null);
    }
    if (openProp === undefined) setOwnOpen(next);
    onOpenChange?.(next);
  };

  const confirm = () => {
    setEditedSinceError(false);
    const trimmed = note.trim();
    if (!noteOptional && !trimmed) {
      setMessage(needNote);
      return false as const;
    }
    return onConfirm(trimmed, day ?? date?.value ?? "");
  };

  return (
    <GatedConfirmDialog {...confirmProps} method={method} open={open} onOpenChange={changeOpen} onConfirm={confirm}>
      {children}
      <div className="flex flex-col gap-2">
        <label htmlFor={noteId} className="text-sm font-medium">
          {label}
        </label>
        <textarea
          id={noteId}
          rows={2}
          value={note}
          placeholder={placeholder}
          aria-invalid={shown ? true : undefined}
          aria-describedby={shown ? `${noteId}-error` : undefined}
          onChange={(event) => {
            setNote(event.target.value);
            setEditedSinceError(true);
            if (event.target.value.trim()) setMessage(null);
          }}
          className="w-full rounded-md border bg-background px-3 py-2 text-sm aria-invalid:border-destructive"
        />
        {shown && <FieldError id={`${noteId}-error`} messages={[shown]} />}
        {date && (
          <div className="flex flex-col gap-2">
            <span id={`${noteId}-date`} className="text-sm font-medium">
              {date.label}
            </span>
            <DatePicker
              aria-labelledby={`${noteId}-date`}
              value={day ?? date.value ?? ""}
              onValueChange={setDay}
              min={date.min}
              max={date.max}
            />
          </div>
        )}
      </div>
    </GatedConfirmDialog>
  );
}
