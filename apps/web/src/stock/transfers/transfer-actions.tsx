// The detail sheet's dialogs: send, receive, undo one event and cancel a draft. Each
// makes its action id when it opens, so pressing twice repeats one action.
import { useState, type FormEvent } from "react";
import { ConfirmDialog, DatePicker, Field, FieldDescription, FieldError, FieldLabel, FormDialog, Input, Textarea } from "@/kit";
import { formMessage } from "@/notify/errors";
import { toast } from "@/notify/notify";
import { formatQuantity, readQuantity } from "@/stock-common/stock-model";
import { TRANSFER_WORDS as W } from "@/stock-common/stock-words";

import { cancelTransfer, newActionId, receiveTransfer, reverseTransferEvent, sendTransfer, type TransferAction } from "./transfer-data";
import { NOTE_MAX } from "./transfer-form";
import { checkReceipt, latestSendDate, overInTransit, undoLabel, undoStartDate, type StockTransfer, type TransferEvent } from "./transfer-rules";

interface DialogProps {
  transfer: StockTransfer;
  today: string;
  onClose: () => void;
}

/** Runs an action once; a failure is told with the engine's sentence and keeps the dialog open. */
function useAction(onClose: () => void) {
  const [saving, setSaving] = useState(false);
  const run = async (work: () => Promise<unknown>, done: string) => {
    if (saving) return;
    setSaving(true);
    try {
      await work();
    } catch (error) {
      toast.error(formMessage(error));
      setSaving(false);
      return;
    }
    toast.success(done);
    onClose();
  };
  return { saving, run };
}

const optionalNote = (note: string) => (note.trim() ? { note: note.trim() } : {});

function NoteField({ id, value, onChange }: { id: string; value: string; onChange: (value: string) => void }) {
  return (
    <Field>
      <FieldLabel htmlFor={id}>{W.note}</FieldLabel>
      <Textarea id={id} rows={2} maxLength={NOTE_MAX} value={value} onChange={(event) => onChange(event.target.value)} />
    </Field>
  );
}

function DateField({ id, label, value, onChange, min, max }: { id: string; label: string; value: string; onChange: (value: string) => void; min?: string; max: string }) {
  return (
    <Field>
      <FieldLabel id={`${id}-label`}>{label}</FieldLabel>
      <DatePicker id={id} aria-labelledby={`${id}-label`} value={value} min={min} max={max} onValueChange={(date) => date && onChange(date)} />
    </Field>
  );
}

export function SendDialog({ transfer, today, onClose }: DialogProps) {
  const [eventId] = useState(newActionId);
  const [date, setDate] = useState(today);
  const [note, setNote] = useState("");
  const { saving, run } = useAction(onClose);
  const submit = (event?: FormEvent) => {
    event?.preventDefault();
    void run(() => sendTransfer({ transferId: transfer.id, eventId, date, ...optionalNote(note) }), W.sentToast);
  };
  return (
    <FormDialog title={W.sendTitle} submitLabel={W.send} saving={saving} onSubmit={submit} onClose={onClose}>
      <DateField id="send-date" label={W.sentOn} value={date} onChange={setDate} max={today} />
      <NoteField id="send-note" value={note} onChange={setNote} />
    </FormDialog>
  );
}

export interface ReceiveDialogProps extends DialogProps {
  itemName: (itemId: string) => string;
  unitOf: (itemId: string) => string;
}

export function ReceiveDialog({ transfer, today, itemName, unitOf, onClose }: ReceiveDialogProps) {
  const [eventId] = useState(newActionId);
  const sentOn = latestSendDate(transfer);
  const [date, setDate] = useState(sentOn && sentOn > today ? sentOn : today);
  const [note, setNote] = useState("");
  const open = transfer.lines.filter((line) => line.inTransit > 0);
  const [typed, setTyped] = useState<string[]>(() => open.map((line) => String(line.inTransit)));
  const [problem, setProblem] = useState<string | null>(null);
  const { saving, run } = useAction(onClose);
  const lines = open.map((line, index) => ({ itemId: line.itemId, inTransit: line.inTransit, typed: typed[index] ?? "" }));

  const submit = (event?: FormEvent) => {
    event?.preventDefault();
    const checked = checkReceipt(lines);
    if (checked.problem !== null) {
      setProblem(checked.problem);
      return;
    }
    setProblem(null);
    const action: TransferAction = { transferId: transfer.id, eventId, date, lines: checked.lines, ...optionalNote(note) };
    void run(() => receiveTransfer(action), W.receivedToast);
  };
  return (
    <FormDialog title={W.receiveTitle} submitLabel={W.receive} saving={saving} onSubmit={submit} onClose={onClose}>
      <DateField id="receive-date" label={W.receivedOn} value={date} onChange={setDate} min={sentOn ?? undefined} max={today} />
      {lines.map((line, index) => {
        const over = overInTransit(line);
        const typedBad = line.typed.trim() !== "" && readQuantity(line.typed) === null;
        const unit = unitOf(line.itemId);
        return (
          <Field key={line.itemId}>
            <FieldLabel htmlFor={`receive-${index}`}>{itemName(line.itemId)}</FieldLabel>
            <div className="flex items-center gap-2">
              <Input
                id={`receive-${index}`}
                inputMode="decimal"
                className="w-32"
                value={line.typed}
                aria-invalid={over || typedBad || undefined}
                aria-describedby={`receive-${index}-hint`}
                onChange={(event) => setTyped((all) => all.map((text, at) => (at === index ? event.target.value : text)))}
              />
              {unit && <span className="text-sm text-muted-foreground">{unit}</span>}
            </div>
            <FieldDescription id={`receive-${index}-hint`}>{W.inTransitHint(formatQuantity(line.inTransit))}</FieldDescription>
            {over && <FieldError messages={[W.noMoreThanInTransit]} />}
          </Field>
        );
      })}
      <NoteField id="receive-note" value={note} onChange={setNote} />
      {problem && !lines.some(overInTransit) && <FieldError messages={[problem]} />}
    </FormDialog>
  );
}

export interface UndoDialogProps extends DialogProps {
  event: TransferEvent;
}

export function UndoDialog({ transfer, event, today, onClose }: UndoDialogProps) {
  const [eventId] = useState(newActionId);
  const [date, setDate] = useState(() => undoStartDate(event.date, today));
  const [reason, setReason] = useState("");
  const [tried, setTried] = useState(false);
  const { saving, run } = useAction(onClose);
  const missing = reason.trim() === "";
  const submit = (form?: FormEvent) => {
    form?.preventDefault();
    setTried(true);
    if (missing) return;
    void run(() => reverseTransferEvent({ transferId: transfer.id, eventId, date, reversesId: event.id, note: reason.trim() }), W.undoneToast);
  };
  const label = undoLabel(event);
  return (
    <FormDialog title={`${label}?`} submitLabel={label} saving={saving} onSubmit={submit} onClose={onClose}>
      <p className="text-sm text-muted-foreground">{W.undoDescription}</p>
      <Field>
        <FieldLabel htmlFor="undo-reason">{W.reason}</FieldLabel>
        <Textarea
          id="undo-reason"
          rows={2}
          maxLength={NOTE_MAX}
          value={reason}
          aria-invalid={(tried && missing) || undefined}
          aria-describedby={tried && missing ? "undo-reason-error" : undefined}
          onChange={(change) => setReason(change.target.value)}
        />
        <FieldError id="undo-reason-error" messages={tried && missing ? [W.reasonRequired] : []} />
      </Field>
      <DateField id="undo-date" label={W.date} value={date} onChange={setDate} min={event.date} max={undoStartDate(event.date, today)} />
    </FormDialog>
  );
}

export function CancelDialog({ transfer, today, onClose }: DialogProps) {
  const [eventId] = useState(newActionId);
  return (
    <ConfirmDialog
      open
      onOpenChange={(open) => !open && onClose()}
      title={W.cancelQuestion}
      confirmLabel={W.cancelTransfer}
      cancelLabel={W.keepIt}
      destructive
      onConfirm={async () => {
        try {
          await cancelTransfer({ transferId: transfer.id, eventId, date: today });
        } catch (error) {
          toast.error(formMessage(error));
          throw error;
        }
        toast.success(W.cancelledToast);
        onClose();
      }}
    />
  );
}
