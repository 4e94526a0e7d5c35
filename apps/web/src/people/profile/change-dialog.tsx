// "Record change": a dated change of job, place, manager, status, probation or contract
// end, recorded as an employee event with its note. The engine checks the change against
// the person's state on its date and may hold it for an approval.
import { useQuery } from "@tanstack/react-query";
import { useStore } from "@tanstack/react-form";
import { AppFormDialog, DimensionPicker, EMPTY_DIMENSIONS, normalizeDimensions, useAppForm, type DimensionValue } from "@/kit";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { toast } from "@/notify/notify";
import { showRefusal } from "@/parties/refusals";
import type { PeopleFormat } from "../people-format";
import { directoryQuery } from "../people-reads";
import type { EmployeeEvent } from "../people-types";
import { WORDS } from "../people-words";

export type ChangeKind = "job" | "transfer" | "manager" | "status" | "probation_confirm" | "probation_extend" | "contract";

export interface ChangeForm {
  kind: ChangeKind;
  effectiveDate: string;
  jobTitle: string;
  employmentType: string;
  dims: DimensionValue;
  managerId: string;
  status: "active" | "suspended";
  probationEnd: string;
  employeeAgreed: boolean;
  contractEnd: string;
  note: string;
}

const KINDS = Object.entries(WORDS.changeKinds).map(([value, label]) => ({ value, label }));
// An event names the kind of contract the job is held on, as a hire and a rehire do.
const TYPES = [{ value: "", label: WORDS.unchanged }, ...Object.entries(WORDS.contractKinds).map(([value, label]) => ({ value, label }))];
const STATUSES = Object.entries(WORDS.statusWords).map(([value, label]) => ({ value, label }));

/** The change's data as the event keeps it: only what this kind of change sets. */
export function changeData(form: ChangeForm): Record<string, unknown> {
  switch (form.kind) {
    case "job":
      return { ...(form.jobTitle.trim() ? { jobTitle: form.jobTitle.trim() } : {}), ...(form.employmentType ? { employmentType: form.employmentType } : {}) };
    case "transfer":
      return { dims: normalizeDimensions(form.dims) ?? {} };
    case "manager":
      return form.managerId ? { managerId: form.managerId } : {};
    case "status":
      return { status: form.status };
    case "probation_extend":
      return { ...(form.probationEnd ? { probationEnd: form.probationEnd } : {}), employeeAgreed: form.employeeAgreed };
    case "contract":
      return form.contractEnd ? { contractEnd: form.contractEnd } : {};
    case "probation_confirm":
      return {};
  }
}

export function ChangeDialog({ employeeId, format, onClose }: { employeeId: string; format: PeopleFormat; onClose: () => void }) {
  const people = useQuery(directoryQuery("active", ""));
  const managers = [{ value: "", label: WORDS.noManager }, ...(people.data ?? []).filter((p) => p.id !== employeeId).map((p) => ({ value: p.id, label: p.name }))];
  const form = useAppForm({
    defaultValues: {
      kind: "job", effectiveDate: format.today, jobTitle: "", employmentType: "", dims: EMPTY_DIMENSIONS, managerId: "", status: "active", probationEnd: "", employeeAgreed: false, contractEnd: "", note: "",
    } as ChangeForm,
    validators: { onSubmit: ({ value }: { value: ChangeForm }) => (value.effectiveDate ? undefined : { fields: { effectiveDate: WORDS.dateRequired } }) },
    onSubmit: async ({ value, formApi }) => {
      let event: EmployeeEvent;
      try {
        event = (await db.recordEmployeeEvent({ employeeId, kind: value.kind, effectiveDate: value.effectiveDate, data: changeData(value), note: value.note.trim() })) as EmployeeEvent;
      } catch (error) {
        showRefusal(formApi, error, () => null);
        return;
      }
      toast.success(event.pendingApproval ? WORDS.changeWaits : WORDS.changeRecorded);
      void invalidateBooks();
      onClose();
    },
  });
  const kind = useStore(form.store, (state) => state.values.kind);
  const dims = useStore(form.store, (state) => state.values.dims);
  return (
    <form.AppForm>
      <AppFormDialog title={WORDS.recordChange} submitLabel={WORDS.recordChange} pendingLabel={WORDS.recording} onClose={onClose}>
        <form.AppField name="kind">{(field) => <field.SelectField label={WORDS.changeKind} options={KINDS} />}</form.AppField>
        <form.AppField name="effectiveDate">{(field) => <field.DateField label={WORDS.effectiveFrom} formatDate={format.day} />}</form.AppField>
        {kind === "job" && (
          <>
            <form.AppField name="jobTitle">{(field) => <field.TextField label={WORDS.newJobTitle} optional maxLength={256} />}</form.AppField>
            <form.AppField name="employmentType">{(field) => <field.SelectField label={WORDS.newEmploymentType} options={TYPES} />}</form.AppField>
          </>
        )}
        {kind === "transfer" && <DimensionPicker value={dims} onChange={(next) => form.setFieldValue("dims", next)} />}
        {kind === "manager" && <form.AppField name="managerId">{(field) => <field.ComboboxField label={WORDS.newManager} options={managers} />}</form.AppField>}
        {kind === "status" && <form.AppField name="status">{(field) => <field.ChoiceField label={WORDS.newStatus} options={STATUSES} />}</form.AppField>}
        {kind === "probation_extend" && (
          <>
            <form.AppField name="probationEnd">{(field) => <field.DateField label={WORDS.newProbationEnd} formatDate={format.day} />}</form.AppField>
            <form.AppField name="employeeAgreed">{(field) => <field.SwitchField label={WORDS.employeeAgreed} />}</form.AppField>
          </>
        )}
        {kind === "contract" && <form.AppField name="contractEnd">{(field) => <field.DateField label={WORDS.newContractEnd} optional formatDate={format.day} />}</form.AppField>}
        <form.AppField name="note">{(field) => <field.TextareaField label={WORDS.note} optional maxLength={1000} />}</form.AppField>
      </AppFormDialog>
    </form.AppForm>
  );
}
