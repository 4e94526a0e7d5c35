// Adding a document: the file is stored first as a people file, then named by the
// document with its kind, title and the class that decides who may open it.
import { AppFormDialog, useAppForm } from "@/kit";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { toast } from "@/notify/notify";
import { showRefusal } from "@/parties/refusals";
import { PickedFile, storePeopleFile, usePickedFile } from "../people-file";
import type { PeopleFormat } from "../people-format";
import { WORDS } from "../people-words";

const KINDS = Object.entries(WORDS.documentKinds).map(([value, label]) => ({ value, label }));
const CLASSES = Object.entries(WORDS.documentClasses).map(([value, label]) => ({ value, label }));

interface DocumentForm {
  title: string;
  kind: string;
  fieldClass: string;
  expiresOn: string;
  employeeVisible: boolean;
}

export function DocumentDialog({ employeeId, format, onClose }: { employeeId: string; format: PeopleFormat; onClose: () => void }) {
  // The submit's checks read the file chosen by then, not the one of the first render.
  const { file, chosen, choose } = usePickedFile(WORDS.documentFiles);
  const form = useAppForm({
    defaultValues: { title: "", kind: "other", fieldClass: "general", expiresOn: "", employeeVisible: false } as DocumentForm,
    validators: {
      onSubmit: ({ value }: { value: DocumentForm }) => {
        const fields = value.title.trim() ? {} : { title: WORDS.titleRequired };
        const form = chosen.current === null ? WORDS.fileRequired : undefined;
        return form || Object.keys(fields).length > 0 ? { form, fields } : undefined;
      },
    },
    onSubmit: async ({ value, formApi }) => {
      const file = chosen.current;
      if (!file) return;
      try {
        const attachmentId = await storePeopleFile(file);
        await db.saveEmployeeDocument({
          id: null,
          employeeId,
          kind: value.kind,
          title: value.title.trim(),
          attachmentId,
          fieldClass: value.fieldClass,
          expiresOn: value.expiresOn || null,
          employeeVisible: value.employeeVisible,
        });
      } catch (error) {
        showRefusal(formApi, error, () => null);
        return;
      }
      toast.success(WORDS.documentSaved(value.title.trim()));
      void invalidateBooks();
      onClose();
    },
  });
  const chooseNamed = async () => {
    const picked = await choose();
    if (picked && !form.getFieldValue("title")) form.setFieldValue("title", picked.name.replace(/\.[^.]+$/, "").slice(0, 120));
  };
  return (
    <form.AppForm>
      <AppFormDialog title={WORDS.addDocument} submitLabel={WORDS.addDocument} pendingLabel={WORDS.saving} onClose={onClose}>
        <PickedFile file={file} choose={chooseNamed} label={WORDS.chooseFile} againLabel={WORDS.chooseAnother} />
        <form.AppField name="title">{(field) => <field.TextField label={WORDS.documentTitle} maxLength={120} />}</form.AppField>
        <form.AppField name="kind">{(field) => <field.SelectField label={WORDS.documentKind} options={KINDS} />}</form.AppField>
        <form.AppField name="fieldClass">{(field) => <field.SelectField label={WORDS.documentClass} options={CLASSES} />}</form.AppField>
        <form.AppField name="expiresOn">{(field) => <field.DateField label={WORDS.expiresOn} optional formatDate={format.day} />}</form.AppField>
        <form.AppField name="employeeVisible">{(field) => <field.SwitchField label={WORDS.employeeVisible} />}</form.AppField>
      </AppFormDialog>
    </form.AppForm>
  );
}
