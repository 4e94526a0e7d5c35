// Voiding a posted bill: the reversal's date and the reason, and the engine's refusal
// in its own words.
import { useState } from "react";
import { useBookToday } from "@/page/book-today";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { DatePicker, FormDialog, Input } from "@/kit";
import { formMessage } from "@/notify/errors";
import { toast } from "@/notify/notify";
import { firstReversalDay } from "./bill-rules";
import type { Bill } from "./records";
import { Labelled, Refusal } from "./shared";

export function VoidDialog({ bill, onClose }: { bill: Bill; onClose: () => void }) {
  const today = useBookToday();
  const [date, setDate] = useState(() => firstReversalDay(bill, today));
  const [reason, setReason] = useState("");
  const [refusal, setRefusal] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const submit = async () => {
    setSaving(true);
    try {
      await db.voidBill(bill.id, date, reason);
      await invalidateBooks();
      toast.success(`${bill.number} voided`);
      onClose();
    } catch (error) {
      setRefusal(formMessage(error));
      setSaving(false);
    }
  };
  return (
    <FormDialog title={`Void ${bill.number}`} submitLabel="Void bill" savingLabel="Voiding…" saving={saving} onSubmit={(event) => {
        event?.preventDefault();
        void submit();
      }} onClose={onClose}>
      <Labelled id="void-date" label="Reversal date">
        <DatePicker id="void-date" value={date} min={bill.input.issueDate} onValueChange={(next) => next && setDate(next)} />
      </Labelled>
      <Labelled id="void-reason" label="Reason">
        <Input id="void-reason" maxLength={4096} value={reason} autoFocus onChange={(event) => setReason(event.target.value)} />
      </Labelled>
      <Refusal message={refusal} />
    </FormDialog>
  );
}
