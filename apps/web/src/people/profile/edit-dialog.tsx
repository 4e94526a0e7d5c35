// "Edit details": the person's contact, personal, family and other details and the
// business's own fields, each offered where this viewer sees it in full. Job, pay and
// status change through dated events instead; the engine's refusal shows above the form
// and what was typed stays.
import { AppFormDialog, FieldRow, FieldSeparator, useAppForm } from "@/kit";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { toast } from "@/notify/notify";
import { showRefusal } from "@/parties/refusals";
import type { PeopleFormat } from "../people-format";
import type { EmployeeInput } from "../people-types";
import { WORDS } from "../people-words";
import { CustomFieldList, DependantList, KinList, listsOf } from "../record-lists";
import { checkEditForm, EDIT_TEXTS, editedRecord, editFormOf, type EditForm, type EditText } from "./edit-rules";

export function EditDialog({ stored, shown, format, onClose }: { stored: EmployeeInput; shown: ReadonlySet<string>; format: PeopleFormat; onClose: () => void }) {
  const form = useAppForm({
    defaultValues: editFormOf(stored),
    validators: {
      onSubmit: ({ value }: { value: EditForm }) => {
        const errors = checkEditForm(value);
        return Object.keys(errors).length > 0 ? { fields: errors } : undefined;
      },
    },
    onSubmit: async ({ value, formApi }) => {
      try {
        await db.saveEmployee(editedRecord(stored, value, shown), value.note.trim() || null);
      } catch (error) {
        showRefusal(formApi, error, () => null);
        return;
      }
      toast.success(WORDS.detailsSaved);
      void invalidateBooks();
      onClose();
    },
  });
  const has = (...keys: string[]) => keys.some((key) => shown.has(key));
  const text = (name: EditText) => {
    const [, label, type] = EDIT_TEXTS.find(([key]) => key === name)!;
    if (!shown.has(name)) return null;
    if (type === "date") return <form.AppField name={name}>{(field) => <field.DateField label={label} optional formatDate={format.day} max={format.today} />}</form.AppField>;
    return <form.AppField name={name}>{(field) => <field.TextField label={label} optional type={type} maxLength={256} />}</form.AppField>;
  };
  return (
    <form.AppForm>
      <AppFormDialog title={WORDS.editDetails} submitLabel={WORDS.save} pendingLabel={WORDS.saving} onClose={onClose}>
        {has("personalPhone", "personalEmail", "workPhone", "workEmail", "address") && <FieldSeparator>{WORDS.contact}</FieldSeparator>}
        <FieldRow className="sm:grid-cols-2">
          {text("personalPhone")}
          {text("personalEmail")}
        </FieldRow>
        <FieldRow className="sm:grid-cols-2">
          {text("workPhone")}
          {text("workEmail")}
        </FieldRow>
        {shown.has("workPhoneInDirectory") && <form.AppField name="workPhoneInDirectory">{(field) => <field.SwitchField label={WORDS.workPhoneInDirectory} />}</form.AppField>}
        {text("address")}

        {has("surname", "otherNames", "dateOfBirth", "nationality", "sex", "maritalStatus") && <FieldSeparator>{WORDS.personalDetails}</FieldSeparator>}
        <FieldRow className="sm:grid-cols-2">
          {text("surname")}
          {text("otherNames")}
        </FieldRow>
        <FieldRow className="sm:grid-cols-2">
          {text("dateOfBirth")}
          {text("nationality")}
        </FieldRow>
        <FieldRow className="sm:grid-cols-2">
          {text("sex")}
          {text("maritalStatus")}
        </FieldRow>

        {shown.has("nextOfKin") && (
          <>
            <FieldSeparator>{WORDS.nextOfKin}</FieldSeparator>
            <KinList form={listsOf(form)} />
          </>
        )}
        {shown.has("dependants") && (
          <>
            <FieldSeparator>{WORDS.dependants}</FieldSeparator>
            <DependantList form={listsOf(form)} format={format} />
          </>
        )}

        {has("usualPlaceOfWork") && <FieldSeparator>{WORDS.otherDetails}</FieldSeparator>}
        {text("usualPlaceOfWork")}
        {shown.has("customFields") && (
          <>
            <FieldSeparator>{WORDS.customFields}</FieldSeparator>
            <CustomFieldList form={listsOf(form)} />
          </>
        )}
        <form.AppField name="note">{(field) => <field.TextareaField label={WORDS.note} optional maxLength={1000} />}</form.AppField>
      </AppFormDialog>
    </form.AppForm>
  );
}
