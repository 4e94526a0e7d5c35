// Marking a version signed: the copy the employee signed is stored first as a people
// file, then named on the version with how the acknowledgement was given. A first
// signature and acknowledgement stay as recorded; a second copy replaces the first.
import { AppFormDialog, useAppForm } from "@/kit";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { toast } from "@/notify/notify";
import { showRefusal } from "@/parties/refusals";
import { PickedFile, storePeopleFile, usePickedFile } from "../people-file";
import type { AckMethod, ContractSignatureInput, EmployeeContract } from "./contract-types";
import { CONTRACT_WORDS as WORDS } from "./contract-words";

const METHODS = (Object.keys(WORDS.ackMethods) as AckMethod[]).map((value) => ({ value, label: WORDS.ackMethods[value] }));

export function SignDialog({ contract, onClose }: { contract: EmployeeContract; onClose: () => void }) {
  const { file, chosen, choose } = usePickedFile(WORDS.signedFiles);
  const form = useAppForm({
    defaultValues: { ackMethod: (contract.ackMethod ?? "recorded_by_hr") as AckMethod },
    validators: { onSubmit: () => (chosen.current === null ? { form: WORDS.fileRequired, fields: {} } : undefined) },
    onSubmit: async ({ value, formApi }) => {
      const picked = chosen.current;
      if (!picked) return;
      try {
        const signature: ContractSignatureInput = { id: contract.id, signedAttachmentId: await storePeopleFile(picked), ackMethod: value.ackMethod };
        await db.markContractSigned(signature);
      } catch (error) {
        showRefusal(formApi, error, () => null);
        return;
      }
      toast.success(WORDS.signedDone(contract.version));
      void invalidateBooks();
      onClose();
    },
  });
  return (
    <form.AppForm>
      <AppFormDialog title={`${WORDS.signTitle} · ${WORDS.version(contract.version)}`} submitLabel={WORDS.markSigned} pendingLabel={WORDS.saving} onClose={onClose}>
        <p className="text-sm text-muted-foreground">{WORDS.signHint}</p>
        <PickedFile file={file} choose={choose} label={WORDS.chooseFile} againLabel={WORDS.chooseAnother} />
        <form.AppField name="ackMethod">{(field) => <field.ChoiceField label={WORDS.ackMethod} options={METHODS} />}</form.AppField>
      </AppFormDialog>
    </form.AppForm>
  );
}
