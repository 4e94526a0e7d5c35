// Drafting a contract version: its terms and the written particulars of employment. A
// new version starts from the newest one's terms (or the employer and the person for the
// first); a draft is changed in place. The engine's refusal shows at its field or above
// the form, and the warnings on what is still missing show on the saved version.
import { useStore } from "@tanstack/react-form";
import { AppFormDialog, FieldRow, FieldSeparator, useAppForm } from "@/kit";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { toast } from "@/notify/notify";
import { useFrame } from "@/page/frame-context";
import { showRefusal } from "@/parties/refusals";
import type { PeopleFormat } from "../people-format";
import { WORDS as PEOPLE_WORDS } from "../people-words";
import { blankContractForm, checkContractForm, contractFormOf, contractInputOf, refusedField, type ContractForm } from "./contract-rules";
import type { EmployeeContract } from "./contract-types";
import { CONTRACT_WORDS as WORDS } from "./contract-words";

const KINDS = (Object.keys(PEOPLE_WORDS.contractKinds) as (keyof typeof PEOPLE_WORDS.contractKinds)[]).map((value) => ({ value, label: PEOPLE_WORDS.contractKinds[value] }));

interface ContractDialogProps {
  employeeId: string;
  employeeName: string;
  /** The draft being changed; null for a new version. */
  editing: EmployeeContract | null;
  /** The version a new one copies its terms from. */
  basis: EmployeeContract | null;
  format: PeopleFormat;
  onClose: () => void;
}

function companyText(company: Record<string, unknown> | null | undefined, ...keys: string[]): string {
  for (const key of keys) if (typeof company?.[key] === "string" && company[key]) return company[key] as string;
  return "";
}

export function ContractDialog({ employeeId, employeeName, editing, basis, format, onClose }: ContractDialogProps) {
  const frame = useFrame();
  const company = frame.status?.company as Record<string, unknown> | undefined;
  const from = editing ?? basis;
  const initial = from
    ? contractFormOf(from)
    : blankContractForm({ today: format.today, employeeName, employerName: companyText(company, "name"), employerPostalAddress: companyText(company, "postalAddress", "address") });
  const form = useAppForm({
    defaultValues: initial,
    validators: {
      onSubmit: ({ value }: { value: ContractForm }) => {
        const errors = checkContractForm(value);
        return Object.keys(errors).length > 0 ? { fields: errors } : undefined;
      },
    },
    onSubmit: async ({ value, formApi }) => {
      let saved: EmployeeContract;
      try {
        saved = (await db.saveContract(contractInputOf(value, employeeId, editing?.id ?? null))) as EmployeeContract;
      } catch (error) {
        showRefusal(formApi, error, refusedField);
        return;
      }
      toast.success(WORDS.draftSaved(saved.version));
      void invalidateBooks();
      onClose();
    },
  });
  const kind = useStore(form.store, (state) => state.values.kind);
  const money = format.codec;
  return (
    <form.AppForm>
      <AppFormDialog title={editing ? `${WORDS.draftTitle} · ${WORDS.version(editing.version)}` : WORDS.newVersion} submitLabel={WORDS.saveDraft} pendingLabel={WORDS.saving} onClose={onClose}>
        <FieldSeparator>{WORDS.terms}</FieldSeparator>
        <FieldRow className="sm:grid-cols-2">
          <form.AppField name="kind">{(field) => <field.SelectField label={WORDS.kind} options={KINDS} />}</form.AppField>
          <form.AppField name="startDate">{(field) => <field.DateField label={WORDS.startDate} formatDate={format.day} />}</form.AppField>
        </FieldRow>
        <FieldRow className="sm:grid-cols-2">
          <form.AppField name="endDate">{(field) => <field.DateField label={WORDS.endDate} optional={kind !== "fixed_term"} formatDate={format.day} />}</form.AppField>
          <form.AppField name="noticeDays">{(field) => <field.TextField label={WORDS.noticeDays} optional inputMode="numeric" maxLength={3} />}</form.AppField>
        </FieldRow>
        <FieldRow className="sm:grid-cols-2">
          <form.AppField name="probationMonths">{(field) => <field.TextField label={WORDS.probationMonths} optional inputMode="numeric" maxLength={2} />}</form.AppField>
        </FieldRow>

        <FieldSeparator>{WORDS.parties}</FieldSeparator>
        <FieldRow className="sm:grid-cols-2">
          <form.AppField name="employerName">{(field) => <field.TextField label={WORDS.employerName} maxLength={512} />}</form.AppField>
          <form.AppField name="employerPostalAddress">{(field) => <field.TextField label={WORDS.employerPostalAddress} maxLength={512} />}</form.AppField>
        </FieldRow>
        <FieldRow className="sm:grid-cols-2">
          <form.AppField name="employeeName">{(field) => <field.TextField label={WORDS.employeeName} maxLength={512} />}</form.AppField>
          <form.AppField name="permanentAddress">{(field) => <field.TextField label={WORDS.permanentAddress} maxLength={512} />}</form.AppField>
        </FieldRow>
        <FieldRow className="sm:grid-cols-2">
          <form.AppField name="age">{(field) => <field.TextField label={WORDS.age} optional inputMode="numeric" maxLength={3} />}</form.AppField>
          <form.AppField name="sex">{(field) => <field.TextField label={WORDS.sex} optional maxLength={64} />}</form.AppField>
        </FieldRow>

        <FieldSeparator>{WORDS.work}</FieldSeparator>
        <form.AppField name="jobDescription">{(field) => <field.TextareaField label={WORDS.jobDescription} maxLength={4000} />}</form.AppField>
        <FieldRow className="sm:grid-cols-2">
          <form.AppField name="continuousServiceFrom">{(field) => <field.DateField label={WORDS.continuousServiceFrom} formatDate={format.day} />}</form.AppField>
          <form.AppField name="duration">{(field) => <field.TextField label={WORDS.duration} maxLength={512} />}</form.AppField>
        </FieldRow>
        <FieldRow className="sm:grid-cols-2">
          <form.AppField name="placeOfWork">{(field) => <field.TextField label={WORDS.placeOfWork} maxLength={512} />}</form.AppField>
          <form.AppField name="hoursOfWork">{(field) => <field.TextField label={WORDS.hoursOfWork} maxLength={512} />}</form.AppField>
        </FieldRow>

        <FieldSeparator>{WORDS.payAndTime}</FieldSeparator>
        <FieldRow className="sm:grid-cols-2">
          <form.AppField name="remuneration">
            {(field) => <field.MoneyField label={WORDS.remuneration} parse={(text) => money.parse(text)} format={(minor) => money.format(minor)} currency={money.currency.symbol} />}
          </form.AppField>
          <form.AppField name="paymentInterval">{(field) => <field.TextField label={WORDS.paymentInterval} maxLength={512} />}</form.AppField>
        </FieldRow>
        <form.AppField name="leaveTerms">{(field) => <field.TextareaField label={WORDS.leaveTerms} maxLength={4000} />}</form.AppField>
        <form.AppField name="sicknessTerms">{(field) => <field.TextareaField label={WORDS.sicknessTerms} maxLength={4000} />}</form.AppField>
        <form.AppField name="pensionTerms">{(field) => <field.TextareaField label={WORDS.pensionTerms} maxLength={4000} />}</form.AppField>
        <form.AppField name="noticeTerms">{(field) => <field.TextareaField label={WORDS.noticeTerms} maxLength={4000} />}</form.AppField>

        <FieldSeparator>{WORDS.otherTerms}</FieldSeparator>
        <form.AppField name="collectiveAgreements">{(field) => <field.TextareaField label={WORDS.collectiveAgreements} description={WORDS.collectiveAgreementsHint} optional />}</form.AppField>
        <form.AppField name="writtenProbationClause">{(field) => <field.TextareaField label={WORDS.writtenProbationClause} optional maxLength={4000} />}</form.AppField>
        <form.AppField name="overseasTerms">{(field) => <field.TextareaField label={WORDS.overseasTerms} optional maxLength={4000} />}</form.AppField>
      </AppFormDialog>
    </form.AppForm>
  );
}
