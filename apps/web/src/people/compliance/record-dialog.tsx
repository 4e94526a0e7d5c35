// Adding or editing a compliance record: its type, who issued it, its number and the
// days the cover runs. The engine checks the dates and their order and keeps the record
// whole; its refusal stays beside the field it is about.
import { AppFormDialog, useAppForm } from "@/kit";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { toast } from "@/notify/notify";
import { showRefusal } from "@/parties/refusals";
import type { PeopleFormat } from "../people-format";
import { checkRecordForm, recordForm, recordOf, refusalField, type RecordForm } from "./compliance-rules";
import type { ComplianceKind, ComplianceRecord } from "./compliance-types";
import { COMPLIANCE_WORDS } from "./compliance-words";

const KINDS = (Object.keys(COMPLIANCE_WORDS.kinds) as ComplianceKind[]).map((value) => ({ value, label: COMPLIANCE_WORDS.kinds[value] }));

export function RecordDialog({ record, format, onClose }: { record: ComplianceRecord | null; format: PeopleFormat; onClose: () => void }) {
  const form = useAppForm({
    defaultValues: recordForm(record),
    validators: {
      onSubmit: ({ value }: { value: RecordForm }) => {
        const fields = checkRecordForm(value);
        return Object.keys(fields).length > 0 ? { fields } : undefined;
      },
    },
    onSubmit: async ({ value, formApi }) => {
      try {
        await db.saveComplianceRecord(recordOf(value, record));
      } catch (error) {
        showRefusal(formApi, error, refusalField);
        return;
      }
      toast.success(COMPLIANCE_WORDS.saved);
      void invalidateBooks();
      onClose();
    },
  });
  const title = record ? COMPLIANCE_WORDS.editRecord : COMPLIANCE_WORDS.addRecord;
  return (
    <form.AppForm>
      <AppFormDialog title={title} submitLabel={COMPLIANCE_WORDS.save} pendingLabel={COMPLIANCE_WORDS.saving} onClose={onClose}>
        <form.AppField name="kind">{(field) => <field.SelectField label={COMPLIANCE_WORDS.kind} options={KINDS} />}</form.AppField>
        <form.AppField name="provider">{(field) => <field.TextField label={COMPLIANCE_WORDS.provider} optional maxLength={256} />}</form.AppField>
        <form.AppField name="number">{(field) => <field.TextField label={COMPLIANCE_WORDS.number} optional maxLength={256} />}</form.AppField>
        <form.AppField name="startsOn">{(field) => <field.DateField label={COMPLIANCE_WORDS.startsOn} optional formatDate={format.day} />}</form.AppField>
        <form.AppField name="expiresOn">{(field) => <field.DateField label={COMPLIANCE_WORDS.expiresOn} optional formatDate={format.day} />}</form.AppField>
        {record && <form.AppField name="archived">{(field) => <field.SwitchField label={COMPLIANCE_WORDS.archived} description={COMPLIANCE_WORDS.archivedHint} />}</form.AppField>}
      </AppFormDialog>
    </form.AppForm>
  );
}
