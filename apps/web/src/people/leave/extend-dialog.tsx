// Expired days kept for later use: HR gives them a new expiry date with why. The engine
// finds the days by the date they expired on, as the balance shows it, and its refusal
// stays on the form.
import { AppFormDialog, useAppForm } from "@/kit";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { toast } from "@/notify/notify";
import { showRefusal } from "@/parties/refusals";
import { usePeopleFormat } from "../people-format";
import { LEAVE_WORDS as WORDS } from "./leave-words";

/** The expired days of one type brought to an extension: the type, the days as a person reads them ("10.5 days") and the day they expired. */
export interface ExtendPreset {
  typeId: string;
  days: string;
  expiredOn: string;
}

interface ExtendForm {
  expiresOn: string;
  note: string;
}

export function ExtendDialog({ employeeId, preset, onClose }: { employeeId: string; preset: ExtendPreset; onClose: () => void }) {
  const format = usePeopleFormat();
  const form = useAppForm({
    defaultValues: { expiresOn: "", note: "" } as ExtendForm,
    validators: {
      onSubmit: ({ value }: { value: ExtendForm }) => {
        const fields: Record<string, string> = {};
        if (!value.note.trim()) fields.note = WORDS.extendNeedsNote;
        return Object.keys(fields).length > 0 ? { fields } : undefined;
      },
    },
    onSubmit: async ({ value, formApi }) => {
      const input = { employeeId, typeId: preset.typeId, expiredOn: preset.expiredOn, expiresOn: value.expiresOn, note: value.note.trim() };
      try {
        await db.extendLeave(input);
      } catch (error) {
        showRefusal(formApi, error, () => null);
        return;
      }
      toast.success(WORDS.extended);
      void invalidateBooks();
      onClose();
    },
  });
  return (
    <form.AppForm>
      <AppFormDialog title={WORDS.extendTitle} submitLabel={WORDS.saveMovement} pendingLabel={WORDS.savingMovement} onClose={onClose}>
        <p className="text-sm text-muted-foreground">{WORDS.extendHint(preset.days, format.day(preset.expiredOn))}</p>
        <form.AppField name="expiresOn">{(field) => <field.DateField label={WORDS.newExpiry} formatDate={format.day} />}</form.AppField>
        <form.AppField name="note">{(field) => <field.TextareaField label={WORDS.note} maxLength={1000} />}</form.AppField>
      </AppFormDialog>
    </form.AppForm>
  );
}
