// "Certificate for <supplier>": the number iTax gave a certificate, recorded once.
import { useState, type FormEvent } from "react";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { Field, FieldDescription, FieldError, FieldLabel, FormDialog, Input } from "@/kit";
import { formMessage } from "@/notify/errors";
import { toast } from "@/notify/notify";
import type { WithholdingCertificate } from "@/books/withholding/records";
import { CERTIFICATE_NUMBER_MAX, certificateNumberProblem } from "./rules";

export function CertificateDialog({ certificate, onClose }: { certificate: WithholdingCertificate; onClose: () => void }) {
  const [number, setNumber] = useState("");
  const [tried, setTried] = useState(false);
  const [saving, setSaving] = useState(false);
  const problem = certificateNumberProblem(number);
  const shown = tried ? problem : null;

  const submit = async (event?: FormEvent) => {
    event?.preventDefault();
    setTried(true);
    if (problem || saving) return;
    setSaving(true);
    try {
      await db.fileWithholdingCertificate(certificate.id, number.trim());
      await invalidateBooks();
    } catch (error) {
      toast.error(formMessage(error));
      setSaving(false);
      return;
    }
    toast.success("Certificate filed");
    onClose();
  };

  return (
    <FormDialog
      title={`Certificate for ${certificate.supplierName}`}
      submitLabel="Save number"
      savingLabel="Saving…"
      saving={saving}
      onSubmit={(event) => void submit(event)}
      onClose={onClose}
    >
      <Field>
        <FieldLabel htmlFor="certificate-number">Certificate number</FieldLabel>
        <Input
          id="certificate-number"
          value={number}
          maxLength={CERTIFICATE_NUMBER_MAX}
          autoFocus
          autoComplete="off"
          aria-invalid={!!shown || undefined}
          aria-describedby={shown ? "certificate-number-error" : "certificate-number-note"}
          onChange={(event) => setNumber(event.target.value)}
        />
        <FieldDescription id="certificate-number-note">It can't be changed later.</FieldDescription>
        <FieldError id="certificate-number-error" messages={shown ? [shown] : []} />
      </Field>
    </FormDialog>
  );
}
