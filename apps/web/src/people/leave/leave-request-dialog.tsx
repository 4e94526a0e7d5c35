// Asking for leave, by HR for an employee (recorded and approved at once) or by the
// employee for themself (sent for approval). As soon as the type and the dates are
// there the engine counts the days and states its warnings, before anything is sent;
// a warning that may be gone past asks for a note, and the engine checks it again.
import { useQuery } from "@tanstack/react-query";
import { useStore } from "@tanstack/react-form";
import { useState } from "react";
import { Alert, AppFormDialog, Skeleton, useAppForm } from "@/kit";
import { queryClient } from "@/engine/query-client";
import { formMessage } from "@/notify/errors";
import { showRefusal } from "@/parties/refusals";
import { PickedFile, storeMyPeopleFile, storePeopleFile } from "../people-file";
import { usePeopleFormat } from "../people-format";
import { pickFile } from "@/files/open";
import { WarningList } from "../warning-list";
import { leavePreviewQuery } from "./leave-reads";
import { amountText } from "@/kit/days";
import { asksForCertificate, blankLeaveForm, leaveInput, noteNeeded, payText, type LeaveForm } from "./leave-rules";
import type { LeaveDecider, LeavePreview, LeaveRequestInput, LeaveType } from "./leave-types";
import { LEAVE_WORDS as WORDS } from "./leave-words";

export interface LeaveRequestDialogProps {
  types: readonly LeaveType[];
  /** HR's choice of employee; absent when the employee asks for themself. */
  employees?: { value: string; label: string }[];
  onSubmit: (input: LeaveRequestInput) => Promise<void>;
  onClose: () => void;
}

// Leave taken as needed keeps no balance, so what would be left of it says nothing.
function PreviewPanel({ preview, type }: { preview: LeavePreview; type: LeaveType | undefined }) {
  const unit = type?.unit;
  return (
    <div className="flex flex-col gap-2 rounded-md border p-3 text-sm" data-slot="leave-preview">
      <p className="font-medium">
        {WORDS.takes(amountText(preview.daysMilli, unit))}
        {type?.accrual !== "none" && preview.balanceAfterMilli !== null && ` · ${WORDS.balanceAfter(amountText(preview.balanceAfterMilli, unit))}`}
      </p>
      {preview.split.length > 1 && (
        <ul className="text-muted-foreground">
          {preview.split.map((line) => (
            <li key={`${line.leaveYear}-${line.payBps}`}>{WORDS.splitLine(amountText(line.daysMilli, unit), line.leaveYear, payText(line.payBps))}</li>
          ))}
        </ul>
      )}
      <WarningList warnings={preview.warnings} title={preview.warnings.length === 1 ? WORDS.checkThis : WORDS.checkThese} slot="leave-warnings" />
    </div>
  );
}

const CERTIFICATE_FILES = ".pdf,image/jpeg,image/png,image/webp";

// The certificate is stored as soon as it is picked, so the count the person sees
// already knows it is there.
function CertificateField({ own, onStored }: { own: boolean; onStored: (attachmentId: string) => void }) {
  const [file, setFile] = useState<File | null>(null);
  const [problem, setProblem] = useState<string | null>(null);
  const choose = async () => {
    const picked = await pickFile(CERTIFICATE_FILES);
    if (!picked) return;
    setProblem(null);
    try {
      onStored(await (own ? storeMyPeopleFile : storePeopleFile)(picked));
      setFile(picked);
    } catch (error) {
      setProblem(formMessage(error));
    }
  };
  return (
    <div className="flex flex-col gap-1" data-slot="leave-certificate">
      <span className="text-sm font-medium">{WORDS.certificate}</span>
      <PickedFile file={file} choose={choose} label={WORDS.attachCertificate} againLabel={WORDS.otherCertificate} />
      {problem && <Alert variant="destructive">{problem}</Alert>}
    </div>
  );
}

// Who is asked, as the engine will route the request; until it has counted the days,
// only that it goes for approval.
function deciderText(decidedBy: LeaveDecider | undefined): string {
  if (decidedBy === undefined) return WORDS.requestHint;
  return WORDS.decidedBy[decidedBy ?? "none"];
}

// HR records; the employee asks.
const MODES = {
  record: { title: WORDS.recordTitle, hint: WORDS.recordHint, submitLabel: WORDS.record, pendingLabel: WORDS.recording },
  self: { title: WORDS.requestTitle, hint: WORDS.requestHint, submitLabel: WORDS.send, pendingLabel: WORDS.sending },
};

export function LeaveRequestDialog({ types, employees, onSubmit, onClose }: LeaveRequestDialogProps) {
  const format = usePeopleFormat();
  const self = employees === undefined;
  const { title, hint, submitLabel, pendingLabel } = MODES[self ? "self" : "record"];
  const offered = types.filter((type) => !type.archived && type.id);
  const form = useAppForm({
    defaultValues: blankLeaveForm(format.today),
    validators: {
      onSubmit: ({ value }: { value: LeaveForm }) => {
        const fields: Record<string, string> = {};
        if (!self && !value.employeeId) fields.employeeId = WORDS.chooseEmployee;
        if (!value.typeId) fields.typeId = WORDS.chooseType;
        if (value.endDate < value.startDate) fields.endDate = WORDS.checkDates;
        // The preview the person saw, from the cache the form fills as they type.
        const input = leaveInput(value, !self);
        const seen = input ? queryClient.getQueryData(leavePreviewQuery(input, self).queryKey) : undefined;
        if (seen && noteNeeded(seen.warnings) && !value.overrideNote.trim()) fields.overrideNote = WORDS.noteRequired;
        return Object.keys(fields).length > 0 ? { fields } : undefined;
      },
    },
    onSubmit: async ({ value, formApi }) => {
      const input = leaveInput(value, !self);
      if (!input) return;
      try {
        await onSubmit(input);
      } catch (error) {
        showRefusal(formApi, error, () => null);
        return;
      }
      onClose();
    },
  });
  const values = useStore(form.store, (state) => state.values);
  const input = leaveInput(values, !self);
  const preview = useQuery({ ...leavePreviewQuery(input ?? ({} as LeaveRequestInput), self), enabled: input !== null });
  const chosen = offered.find((type) => type.id === values.typeId);
  const typeOptions = offered.map((type) => ({ value: type.id!, label: type.name }));

  let counted = null;
  if (input && preview.isPending) counted = <Skeleton className="h-12" aria-label={WORDS.counting} />;
  else if (input && preview.isError) counted = <Alert variant="destructive">{formMessage(preview.error)}</Alert>;
  else if (input && preview.data) counted = <PreviewPanel preview={preview.data} type={chosen} />;

  return (
    <form.AppForm>
      <AppFormDialog title={title} submitLabel={submitLabel} pendingLabel={pendingLabel} onClose={onClose}>
        <p className="text-sm text-muted-foreground" data-slot="leave-hint">
          {self && preview.data ? deciderText(preview.data.decidedBy) : hint}
        </p>
        {employees && <form.AppField name="employeeId">{(field) => <field.ComboboxField label={WORDS.employee} options={employees} />}</form.AppField>}
        <form.AppField name="typeId">{(field) => <field.SelectField label={WORDS.type} options={typeOptions} placeholder={WORDS.chooseType} />}</form.AppField>
        <div className="grid gap-4 sm:grid-cols-2">
          <form.AppField name="startDate">{(field) => <field.DateField label={WORDS.startDate} formatDate={format.day} />}</form.AppField>
          <form.AppField name="endDate">{(field) => <field.DateField label={WORDS.endDate} formatDate={format.day} />}</form.AppField>
          <form.AppField name="halfStart">{(field) => <field.CheckboxField label={WORDS.halfStart} />}</form.AppField>
          <form.AppField name="halfEnd">{(field) => <field.CheckboxField label={WORDS.halfEnd} />}</form.AppField>
        </div>
        {asksForCertificate(chosen) && (
          <>
            <CertificateField own={self} onStored={(id) => form.setFieldValue("attachmentId", id)} />
            <form.AppField name="expectedReturnDate">
              {(field) => <field.DateField label={WORDS.expectedReturn} optional formatDate={format.day} min={values.endDate || undefined} />}
            </form.AppField>
          </>
        )}
        <form.AppField name="reason">{(field) => <field.TextareaField label={WORDS.reason} optional maxLength={500} />}</form.AppField>
        {counted}
        {preview.data && input && noteNeeded(preview.data.warnings) && (
          <form.AppField name="overrideNote">{(field) => <field.TextareaField label={WORDS.overrideNote} description={WORDS.overrideHint} maxLength={1000} />}</form.AppField>
        )}
      </AppFormDialog>
    </form.AppForm>
  );
}
