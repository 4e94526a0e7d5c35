// Writing a policy: a new one, a draft edited in place, or a new version of an issued
// one that names it. The text is Markdown; an uploaded file may stand beside it or
// instead of it.
import { useState } from "react";
import { AppFormDialog, Button, useAppForm } from "@/kit";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { pickFile } from "@/files/open";
import { toast } from "@/notify/notify";
import { showRefusal } from "@/parties/refusals";
import { storePeopleFile } from "../people-file";
import { checkPolicyForm, policyInput, type PolicyForm, type PolicyKind } from "./policy-rules";
import { POLICY_WORDS as WORDS } from "./policy-words";

const KINDS = (Object.entries(WORDS.kinds) as [PolicyKind, string][]).map(([value, label]) => ({ value, label }));

export function PolicyDialog({ start, onClose }: { start: PolicyForm; onClose: () => void }) {
  const [fileName, setFileName] = useState<string | null>(null);
  const form = useAppForm({
    defaultValues: start,
    validators: {
      onSubmit: ({ value }: { value: PolicyForm }) => {
        const fields = checkPolicyForm(value, WORDS);
        return Object.keys(fields).length > 0 ? { fields } : undefined;
      },
    },
    onSubmit: async ({ value, formApi }) => {
      try {
        await db.savePolicy(policyInput(value));
      } catch (error) {
        showRefusal(formApi, error, () => null);
        return;
      }
      toast.success(WORDS.saved(value.title.trim()));
      void invalidateBooks();
      onClose();
    },
  });
  const attach = async () => {
    const picked = await pickFile(WORDS.policyFiles);
    if (!picked) return;
    try {
      form.setFieldValue("attachmentId", await storePeopleFile(picked));
      setFileName(picked.name);
    } catch (error) {
      showRefusal(form, error, () => null);
    }
  };
  const attached = fileName ?? (start.attachmentId ? WORDS.fileAttached : null);
  const title = start.id ? WORDS.editDraft : start.supersedesId ? WORDS.newVersion : WORDS.newPolicy;
  return (
    <form.AppForm>
      <AppFormDialog title={title} submitLabel={WORDS.save} pendingLabel={WORDS.saving} onClose={onClose}>
        <form.AppField name="kind">{(field) => <field.SelectField label={WORDS.kind} options={KINDS} />}</form.AppField>
        <form.AppField name="title">{(field) => <field.TextField label={WORDS.policyTitle} maxLength={200} />}</form.AppField>
        <form.AppField name="version">{(field) => <field.TextField label={WORDS.versionNumber} inputMode="numeric" maxLength={9} />}</form.AppField>
        <form.AppField name="bodyMd">{(field) => <field.TextareaField label={WORDS.body} description={WORDS.bodyHint} optional maxLength={200_000} />}</form.AppField>
        <div className="flex flex-wrap items-center gap-2 text-sm">
          <Button size="sm" variant="outline" onClick={() => void attach()}>
            {attached ? WORDS.attachAnother : WORDS.attachFile}
          </Button>
          {attached && <span className="font-medium">{attached}</span>}
        </div>
      </AppFormDialog>
    </form.AppForm>
  );
}
