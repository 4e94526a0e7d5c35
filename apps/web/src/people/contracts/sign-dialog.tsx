// Marking a version signed: the copy the employee signed is stored first as a people
// file, then named on the version with how the acknowledgement was given. A first
// signature and acknowledgement stay as recorded; a second copy replaces the first.
import { useRef, useState } from "react";
import { AppFormDialog, Button, useAppForm } from "@/kit";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { pickFile } from "@/files/open";
import { toast } from "@/notify/notify";
import { showRefusal } from "@/parties/refusals";
import type { AckMethod, ContractSignatureInput, EmployeeContract } from "./contract-types";
import { CONTRACT_WORDS as WORDS } from "./contract-words";

const METHODS = (Object.keys(WORDS.ackMethods) as AckMethod[]).map((value) => ({ value, label: WORDS.ackMethods[value] }));

export function SignDialog({ contract, onClose }: { contract: EmployeeContract; onClose: () => void }) {
  const [file, setFile] = useState<File | null>(null);
  // The submit reads the file chosen by then, not the one of the first render.
  const chosen = useRef<File | null>(null);
  const form = useAppForm({
    defaultValues: { ackMethod: (contract.ackMethod ?? "recorded_by_hr") as AckMethod },
    validators: { onSubmit: () => (chosen.current === null ? { form: WORDS.fileRequired, fields: {} } : undefined) },
    onSubmit: async ({ value, formApi }) => {
      const picked = chosen.current;
      if (!picked) return;
      try {
        const stored = (await db.addHrAttachment({ mime: picked.type || "application/octet-stream", bytes: new Uint8Array(await picked.arrayBuffer()) })) as { id: string };
        const signature: ContractSignatureInput = { id: contract.id, signedAttachmentId: stored.id, ackMethod: value.ackMethod };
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
  const choose = async () => {
    const picked = await pickFile(WORDS.signedFiles);
    if (!picked) return;
    chosen.current = picked;
    setFile(picked);
  };
  return (
    <form.AppForm>
      <AppFormDialog title={`${WORDS.signTitle} · ${WORDS.version(contract.version)}`} submitLabel={WORDS.markSigned} pendingLabel={WORDS.saving} onClose={onClose}>
        <p className="text-sm text-muted-foreground">{WORDS.signHint}</p>
        <div className="flex flex-wrap items-center gap-2 text-sm">
          <Button size="sm" variant={file ? "outline" : "default"} onClick={() => void choose()}>
            {file ? WORDS.chooseAnother : WORDS.chooseFile}
          </Button>
          {file && <span className="font-medium">{file.name}</span>}
        </div>
        <form.AppField name="ackMethod">{(field) => <field.ChoiceField label={WORDS.ackMethod} options={METHODS} />}</form.AppField>
      </AppFormDialog>
    </form.AppForm>
  );
}
