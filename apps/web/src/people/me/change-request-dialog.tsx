// "Ask for a change": one detail of the employee's own record with its new value and a
// note for HR. A new way of being paid is told to the contact on file first, and says so.
import { useStore } from "@tanstack/react-form";
import { AppFormDialog, Alert, AlertDescription, FieldRow, useAppForm } from "@/kit";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { toast } from "@/notify/notify";
import { showRefusal } from "@/parties/refusals";
import { blankChangeForm, CHANGE_CHOICES, changesOf, missingChangeFields, type ChangeForm } from "./me-rules";
import { ME_WORDS as WORDS } from "./me-words";

const CHOICES = CHANGE_CHOICES.map((value) => ({ value, label: WORDS.changeFields[value] }));

export function ChangeRequestDialog({ onClose }: { onClose: () => void }) {
  const form = useAppForm({
    defaultValues: blankChangeForm(),
    validators: {
      onSubmit: ({ value }: { value: ChangeForm }) => {
        const missing = missingChangeFields(value);
        return missing.length > 0 ? { fields: Object.fromEntries(missing.map((key) => [key, WORDS.valueRequired])) } : undefined;
      },
    },
    onSubmit: async ({ value, formApi }) => {
      try {
        await db.requestProfileChange({ changes: changesOf(value), note: value.note.trim() });
      } catch (error) {
        showRefusal(formApi, error, () => null);
        return;
      }
      toast.success(WORDS.changeAsked);
      void invalidateBooks();
      onClose();
    },
  });
  const choice = useStore(form.store, (state) => state.values.choice);
  const paying = choice === "mpesa" || choice === "bank";
  return (
    <form.AppForm>
      <AppFormDialog title={WORDS.askChangeTitle} submitLabel={WORDS.send} pendingLabel={WORDS.sending} onClose={onClose}>
        <form.AppField name="choice">{(field) => <field.SelectField label={WORDS.field} options={CHOICES} />}</form.AppField>
        {choice === "bank" ? (
          <>
            <FieldRow className="sm:grid-cols-2">
              <form.AppField name="bank">{(field) => <field.TextField label={WORDS.bankName} maxLength={128} />}</form.AppField>
              <form.AppField name="branch">{(field) => <field.TextField label={WORDS.bankBranch} maxLength={128} />}</form.AppField>
            </FieldRow>
            <FieldRow className="sm:grid-cols-2">
              <form.AppField name="account">{(field) => <field.TextField label={WORDS.bankAccount} maxLength={64} />}</form.AppField>
              <form.AppField name="accountName">{(field) => <field.TextField label={WORDS.accountName} optional maxLength={256} />}</form.AppField>
            </FieldRow>
          </>
        ) : (
          <form.AppField name="value">
            {(field) => <field.TextField label={choice === "mpesa" ? WORDS.mpesaNumber : WORDS.newValue} type={choice === "personalEmail" || choice === "email" ? "email" : "text"} maxLength={256} />}
          </form.AppField>
        )}
        {paying && (
          <Alert variant="warning">
            <AlertDescription>{WORDS.payDetailsWarning}</AlertDescription>
          </Alert>
        )}
        <form.AppField name="note">{(field) => <field.TextareaField label={WORDS.note} optional maxLength={1000} rows={2} />}</form.AppField>
      </AppFormDialog>
    </form.AppForm>
  );
}
