// "New transfer" and "Edit transfer": the two ends, the lines with what the source has
// available, and a note. The engine decides whether a shortage may move; the form
// only warns. "Send now" saves the draft and sends it in one go.
import { useMemo, useState, type FormEvent } from "react";
import {
  Alert,
  AlertDescription,
  Button,
  ComboboxPicker,
  Field,
  FieldError,
  FieldLabel,
  Input,
  ResponsiveDialog,
  Textarea,
  useMethodsAllowed,
  type PickerOption,
} from "@/kit";
import { CloseIcon } from "@/kit/icons";
import { formMessage } from "@/notify/errors";
import { toast } from "@/notify/notify";
import { useBookToday } from "@/page/book-today";
import { LocationPicker } from "@/stock-common/location-picker";
import type { StockLocation } from "@/stock-common/locations";
import { readQuantity } from "@/stock-common/stock-model";
import { TRANSFER_WORDS as W } from "@/stock-common/stock-words";

import { newActionId, saveTransfer, sendTransfer } from "./transfer-data";
import { checkDraft, itemCount, sharedUnitTotal, withUnit, type FormLine, type StockTransfer, type TransferItem, type TransferQuantity } from "./transfer-rules";

export const NOTE_MAX = 500;

export interface TransferStart {
  fromLocationId: string | null;
  toLocationId: string | null;
  lines: TransferQuantity[];
}

export interface TransferFormProps {
  /** The draft being edited; none for a new transfer. */
  transfer?: StockTransfer;
  /** Where a new transfer starts: the preferred route, or a suggestion's route and lines. */
  start: TransferStart;
  active: readonly StockLocation[];
  items: readonly TransferItem[];
  /** Available quantity of an item at a location. */
  availableAt: (itemId: string, locationId: string | null) => number;
  onClose: () => void;
  onSaved: (transfer: StockTransfer) => void;
}

const emptyLine = (): FormLine => ({ itemId: null, quantity: "" });

function startLines(lines: readonly TransferQuantity[]): FormLine[] {
  return lines.length > 0 ? lines.map((line) => ({ itemId: line.itemId, quantity: String(line.quantity) })) : [emptyLine()];
}

export function TransferForm({ transfer, start, active, items, availableAt, onClose, onSaved }: TransferFormProps) {
  const today = useBookToday();
  const canSend = useMethodsAllowed("sendStockTransfer");
  // Made once: a second press of Save or Send repeats the same transfer and the same sending.
  const [ids] = useState(() => ({ transfer: transfer?.id ?? newActionId(), send: newActionId() }));
  const [from, setFrom] = useState<string | null>(transfer?.fromLocationId ?? start.fromLocationId);
  const [to, setTo] = useState<string | null>(transfer?.toLocationId ?? start.toLocationId);
  const [lines, setLines] = useState<FormLine[]>(() => startLines(transfer?.lines ?? start.lines));
  const [note, setNote] = useState(transfer?.note ?? "");
  const [problem, setProblem] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);

  const byId = useMemo(() => new Map(items.map((item) => [item.id, item])), [items]);
  const options: PickerOption[] = useMemo(
    () =>
      items
        .filter((item) => item.trackQuantity && !item.archived)
        .map((item) => ({ value: item.id, label: item.name, description: W.available(withUnit(availableAt(item.id, from), item.unit)) })),
    [items, availableAt, from],
  );

  const chooseFrom = (id: string | null) => {
    setFrom(id);
    if (id && id === to) setTo(active.find((location) => location.id !== id)?.id ?? null);
  };
  const setLine = (index: number, change: Partial<FormLine>) => setLines((all) => all.map((line, at) => (at === index ? { ...line, ...change } : line)));

  const shortOf = (line: FormLine) => {
    const quantity = readQuantity(line.quantity);
    return line.itemId !== null && quantity !== null && quantity > availableAt(line.itemId, from);
  };
  const anyShort = lines.some(shortOf);
  const filled = lines.filter((line) => line.itemId);
  const totalLines = filled.map((line) => ({ quantity: readQuantity(line.quantity) ?? 0, unit: byId.get(line.itemId!)?.unit ?? "" }));
  const shared = sharedUnitTotal(totalLines);
  const total = filled.length === 0 ? "" : shared ? W.total(shared, itemCount(filled.length)) : itemCount(filled.length);

  const submit = async (andSend: boolean, event?: FormEvent) => {
    event?.preventDefault();
    if (saving) return;
    const checked = checkDraft({ fromLocationId: from, toLocationId: to, lines });
    if (checked.problem !== null) {
      setProblem(checked.problem);
      return;
    }
    setProblem(null);
    setSaving(true);
    const trimmed = note.trim();
    try {
      let saved = await saveTransfer({ id: ids.transfer, fromLocationId: from!, toLocationId: to!, lines: checked.lines, note: trimmed || null });
      if (andSend) {
        saved = await sendTransfer({ transferId: saved.id, eventId: ids.send, date: today, ...(trimmed ? { note: trimmed } : {}) });
      }
      toast.success(andSend ? W.sentToast : W.savedDraft);
      onSaved(saved);
    } catch (error) {
      toast.error(formMessage(error));
      setSaving(false);
    }
  };

  return (
    <ResponsiveDialog
      open
      onOpenChange={(open) => !open && !saving && onClose()}
      dismissible={!saving}
      title={transfer ? W.editTransfer : W.newTransfer}
      desktopClassName="sm:max-w-2xl"
      footer={
        <div className="flex w-full flex-wrap items-center justify-end gap-2">
          <span data-slot="transfer-total" className="mr-auto text-sm text-muted-foreground">
            {total}
          </span>
          <Button variant="outline" disabled={saving} onClick={onClose}>
            Cancel
          </Button>
          <Button variant={canSend ? "outline" : "default"} disabled={saving} aria-busy={saving || undefined} onClick={() => void submit(false)}>
            {W.saveDraft}
          </Button>
          {canSend && (
            <Button disabled={saving} aria-busy={saving || undefined} onClick={() => void submit(true)}>
              {W.sendNow}
            </Button>
          )}
        </div>
      }
    >
      <form aria-label={transfer ? W.editTransfer : W.newTransfer} noValidate onSubmit={(event) => void submit(false, event)} className="flex flex-col gap-4">
        <div className="grid grid-cols-1 items-end gap-3 sm:grid-cols-[1fr_auto_1fr]">
          <Field>
            <FieldLabel id="transfer-from-label">{W.from}</FieldLabel>
            <LocationPicker aria-labelledby="transfer-from-label" value={from} onChange={chooseFrom} />
          </Field>
          <Button
            variant="ghost"
            size="icon"
            aria-label={W.swap}
            title={W.swap}
            className="justify-self-center"
            onClick={() => {
              setFrom(to);
              setTo(from);
            }}
          >
            <span aria-hidden="true">⇄</span>
          </Button>
          <Field>
            <FieldLabel id="transfer-to-label">{W.to}</FieldLabel>
            <LocationPicker aria-labelledby="transfer-to-label" value={to} onChange={setTo} exclude={from ? [from] : undefined} />
          </Field>
        </div>

        <ol className="flex flex-col gap-3" aria-label={W.columnItems}>
          {lines.map((line, index) => {
            const item = line.itemId ? byId.get(line.itemId) : undefined;
            const available = line.itemId ? withUnit(availableAt(line.itemId, from), item?.unit ?? "") : null;
            const short = shortOf(line);
            const number = index + 1;
            return (
              <li key={index} className="flex flex-col gap-1">
                <div className="flex items-end gap-2">
                  <Field className="min-w-0 flex-1">
                    <FieldLabel id={`transfer-item-${number}`} className="sr-only">
                      {`${W.item} ${number}`}
                    </FieldLabel>
                    <ComboboxPicker
                      aria-labelledby={`transfer-item-${number}`}
                      options={options}
                      value={line.itemId}
                      placeholder={W.chooseItem}
                      title={W.chooseItem}
                      onValueChange={(itemId) => setLine(index, { itemId })}
                    />
                  </Field>
                  <Field className="w-32 shrink-0">
                    <FieldLabel htmlFor={`transfer-quantity-${number}`} className="sr-only">
                      {`${W.quantity} ${number}`}
                    </FieldLabel>
                    <div className="flex items-center gap-1">
                      <Input
                        id={`transfer-quantity-${number}`}
                        inputMode="decimal"
                        value={line.quantity}
                        placeholder="0"
                        aria-invalid={short || undefined}
                        onChange={(event) => setLine(index, { quantity: event.target.value })}
                      />
                      {item?.unit && <span className="text-sm text-muted-foreground">{item.unit}</span>}
                    </div>
                  </Field>
                  {lines.length > 1 && (
                    <Button variant="ghost" size="icon" aria-label={W.removeLine(number)} onClick={() => setLines((all) => all.filter((_, at) => at !== index))}>
                      <CloseIcon className="size-4" />
                    </Button>
                  )}
                </div>
                {available !== null && (
                  <p className={short ? "text-sm text-amber-700 dark:text-amber-400" : "text-sm text-muted-foreground"}>
                    {short ? W.onlyAvailable(available) : W.available(available)}
                  </p>
                )}
              </li>
            );
          })}
        </ol>
        <Button variant="outline" size="sm" className="self-start" onClick={() => setLines((all) => [...all, emptyLine()])}>
          {W.addItem}
        </Button>

        {anyShort && (
          <Alert variant="warning">
            <AlertDescription>{W.overBanner}</AlertDescription>
          </Alert>
        )}

        <Field>
          <FieldLabel htmlFor="transfer-note">{W.note}</FieldLabel>
          <Textarea id="transfer-note" value={note} maxLength={NOTE_MAX} rows={2} placeholder={W.notePlaceholder} onChange={(event) => setNote(event.target.value)} />
        </Field>
        <FieldError messages={problem ? [problem] : []} />
      </form>
    </ResponsiveDialog>
  );
}

