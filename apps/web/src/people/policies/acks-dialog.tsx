// Who has acknowledged an issued policy, and HR recording a signed paper copy: the scan
// is stored as a people file first, then named as the evidence of the acknowledgement.
import { useQuery } from "@tanstack/react-query";
import { useRef, useState, type ReactNode } from "react";
import { AppFormDialog, Button, EmptyState, ResponsiveDialog, RetryAlert, Skeleton, useAppForm, useMethodsAllowed } from "@/kit";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { pickFile } from "@/files/open";
import { toast } from "@/notify/notify";
import { showRefusal } from "@/parties/refusals";
import { usePeopleFormat } from "../people-format";
import { directoryQuery } from "../people-reads";
import { storePeopleFile } from "../people-file";
import { policyAcksQuery } from "./policy-reads";
import type { HrPolicy } from "./policy-rules";
import { POLICY_WORDS as WORDS } from "./policy-words";

export function AcksDialog({ policy, onClose }: { policy: HrPolicy; onClose: () => void }) {
  const canRecord = useMethodsAllowed(["addHrAttachment", "recordPolicyAck"]);
  const list = <AckList policy={policy} />;
  if (canRecord) return <RecordAckForm policy={policy} list={list} onClose={onClose} />;
  return (
    <ResponsiveDialog open onOpenChange={(open) => !open && onClose()} title={WORDS.acksFor(policy.input.title)} footer={<Button onClick={onClose}>{WORDS.close}</Button>}>
      {list}
    </ResponsiveDialog>
  );
}

function AckList({ policy }: { policy: HrPolicy }) {
  const acks = useQuery(policyAcksQuery(policy.id));
  const people = useQuery(directoryQuery("all", ""));
  const format = usePeopleFormat();
  const nameOf = (id: string) => people.data?.find((person) => person.id === id)?.name ?? id;
  if (acks.isPending) return <Skeleton className="h-16" />;
  if (acks.isError) return <RetryAlert title={WORDS.acksFailed} onRetry={() => void acks.refetch()} error={acks.error} />;
  const current = acks.data.filter((ack) => ack.input.version === policy.input.version);
  if (current.length === 0) return <EmptyState size="sm" title={WORDS.noAcks} />;
  return (
    <ul className="flex flex-col divide-y text-sm" aria-label={WORDS.acks}>
      {current.map((ack) => (
        <li key={ack.input.employeeId} className="flex flex-wrap items-center justify-between gap-2 py-2">
          <span className="font-medium">{nameOf(ack.input.employeeId)}</span>
          <span className="text-muted-foreground">
            {ack.input.method === "self" ? WORDS.byEmployee : WORDS.byHr} · {format.day(ack.acknowledgedAt.slice(0, 10))}
          </span>
        </li>
      ))}
    </ul>
  );
}

interface AckForm {
  employeeId: string;
}

function RecordAckForm({ policy, list, onClose }: { policy: HrPolicy; list: ReactNode; onClose: () => void }) {
  const people = useQuery(directoryQuery("active", ""));
  const [fileName, setFileName] = useState<string | null>(null);
  const chosen = useRef<File | null>(null);
  const form = useAppForm({
    defaultValues: { employeeId: "" } as AckForm,
    validators: {
      onSubmit: ({ value }: { value: AckForm }) => {
        const fields = value.employeeId ? {} : { employeeId: WORDS.employeeRequired };
        const whole = chosen.current === null ? WORDS.copyRequired : undefined;
        return whole || Object.keys(fields).length > 0 ? { form: whole, fields } : undefined;
      },
    },
    onSubmit: async ({ value, formApi }) => {
      const file = chosen.current;
      if (!file) return;
      try {
        const evidenceAttachmentId = await storePeopleFile(file);
        await db.recordPolicyAck({ policyId: policy.id, version: policy.input.version, employeeId: value.employeeId, method: "recorded_by_hr", evidenceAttachmentId });
      } catch (error) {
        showRefusal(formApi, error, () => null);
        return;
      }
      const name = people.data?.find((person) => person.id === value.employeeId)?.name ?? "";
      toast.success(WORDS.recorded(name));
      void invalidateBooks();
      chosen.current = null;
      setFileName(null);
      formApi.reset({ employeeId: "" });
    },
  });
  const choose = async () => {
    const picked = await pickFile(WORDS.copyFiles);
    if (!picked) return;
    chosen.current = picked;
    setFileName(picked.name);
  };
  const options = (people.data ?? []).map((person) => ({ value: person.id, label: person.name }));
  return (
    <form.AppForm>
      <AppFormDialog title={WORDS.acksFor(policy.input.title)} submitLabel={WORDS.recordAck} pendingLabel={WORDS.recording} onClose={onClose}>
        {list}
        <form.AppField name="employeeId">{(field) => <field.ComboboxField label={WORDS.employee} options={options} />}</form.AppField>
        <div className="flex flex-wrap items-center gap-2 text-sm">
          <Button size="sm" variant={fileName ? "outline" : "default"} onClick={() => void choose()}>
            {WORDS.chooseCopy}
          </Button>
          {fileName && <span className="font-medium">{fileName}</span>}
        </div>
      </AppFormDialog>
    </form.AppForm>
  );
}
