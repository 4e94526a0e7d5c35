// Hiring someone: the whole record (identity, contact, job and contract, pay, how net
// pay goes out, next of kin, dependants and the business's own fields) in one form. The
// engine stores the person, the hire and the first contract together; its refusal shows
// at the field it is about (else above the form) and what was typed stays. Its warnings
// come back as toasts.
import { useStore } from "@tanstack/react-form";
import { useRef } from "react";
import { Button, FieldRow, FieldSeparator, Form, FormErrorSummary, FieldGroup, ResponsiveDialog, SubmitButton, useAppForm } from "@/kit";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { toast } from "@/notify/notify";
import { useFrame } from "@/page/frame-context";
import { clearRefusal, showRefusal } from "@/parties/refusals";
import type { EmployeeProfile } from "../people-types";
import { WORDS } from "../people-words";
import { usePeopleFormat } from "../people-format";
import { CustomFieldList, DependantList, KinList, listsOf } from "../record-lists";
import { blankHireForm, checkHireForm, hireInput, hireRefusalField, type HireForm } from "./hire-rules";

const KINDS = (Object.keys(WORDS.contractKinds) as (keyof typeof WORDS.contractKinds)[]).map((value) => ({ value, label: WORDS.contractKinds[value] }));
const FREQUENCIES = (Object.keys(WORDS.frequencies) as (keyof typeof WORDS.frequencies)[]).map((value) => ({ value, label: WORDS.frequencies[value] }));
const METHODS = (["mpesa", "bank", "cash"] as const).map((value) => ({ value, label: WORDS.paymentMethods[value] }));

/** The statutory-number reminders the profile shows anyway; the hire's own checks are told at once. */
const PROFILE_WARNING = "missing_statutory_number";

// The dialog's own body scrolls; moving the page or the dialog itself would shift its
// frame. The refused field is brought into view, or the top where the form's refusal is.
function scrollToRefusal(marker: HTMLElement | null) {
  const body = marker?.closest<HTMLElement>("[data-slot=responsive-dialog-body], [data-slot=drawer-body]");
  const refused = body?.querySelector<HTMLElement>("[aria-invalid=true]");
  if (refused) refused.scrollIntoView({ block: "center" });
  else if (body) body.scrollTop = 0;
  else marker?.scrollIntoView({ block: "nearest" });
}

function employerOf(company: Record<string, unknown> | null | undefined) {
  const text = (value: unknown) => (typeof value === "string" ? value : "");
  return { name: text(company?.name), postalAddress: text(company?.postalAddress) || text(company?.address) };
}

export function HireDialog({ onClose, onHired }: { onClose: () => void; onHired: (id: string) => void }) {
  const frame = useFrame();
  const format = usePeopleFormat();
  // The form is long: a refusal is brought into view.
  const top = useRef<HTMLDivElement>(null);
  const form = useAppForm({
    defaultValues: blankHireForm(format.today),
    // A refusal at its field goes once that field is changed, and the form may be sent again.
    listeners: { onChange: ({ fieldApi }) => clearRefusal(fieldApi) },
    validators: {
      onSubmit: ({ value }: { value: HireForm }) => {
        const errors = checkHireForm(value);
        return Object.keys(errors).length > 0 ? { fields: errors } : undefined;
      },
    },
    onSubmit: async ({ value, formApi }) => {
      let reply: EmployeeProfile;
      try {
        reply = (await db.hireEmployee(hireInput(value, employerOf(frame.status?.company)))) as EmployeeProfile;
      } catch (error) {
        showRefusal(formApi, error, hireRefusalField);
        requestAnimationFrame(() => scrollToRefusal(top.current));
        return;
      }
      const person = reply.directory;
      toast.success(WORDS.hired(person.name));
      for (const warning of reply.warnings ?? []) if (warning.code !== PROFILE_WARNING) toast.warning(warning.text);
      void invalidateBooks();
      onHired(person.id);
    },
  });
  const method = useStore(form.store, (state) => state.values.method);
  const kind = useStore(form.store, (state) => state.values.contractKind);
  const submitting = useStore(form.store, (state) => state.isSubmitting);
  const money = format.codec;

  const footer = (
    <>
      <Button variant="outline" disabled={submitting} onClick={onClose}>
        {WORDS.cancel}
      </Button>
      <SubmitButton pendingLabel={WORDS.hiring}>{WORDS.hire}</SubmitButton>
    </>
  );

  return (
    <form.AppForm>
      <ResponsiveDialog open onOpenChange={(open) => !open && !submitting && onClose()} dismissible={!submitting} title={WORDS.hireTitle} footer={footer} desktopClassName="sm:max-w-3xl">
        <Form aria-label={WORDS.hireTitle}>
          <FieldGroup>
            <div ref={top} />
            <FormErrorSummary />
            <FieldSeparator>{WORDS.identity}</FieldSeparator>
            <form.AppField name="name">{(field) => <field.TextField label={WORDS.fullName} autoFocus maxLength={256} />}</form.AppField>
            <FieldRow className="sm:grid-cols-2">
              <form.AppField name="surname">{(field) => <field.TextField label={WORDS.surname} optional maxLength={256} />}</form.AppField>
              <form.AppField name="otherNames">{(field) => <field.TextField label={WORDS.otherNames} optional maxLength={256} />}</form.AppField>
            </FieldRow>
            <FieldRow className="sm:grid-cols-2">
              <form.AppField name="dateOfBirth">{(field) => <field.DateField label={WORDS.dateOfBirth} optional formatDate={format.day} max={format.today} />}</form.AppField>
              <form.AppField name="nationality">{(field) => <field.TextField label={WORDS.nationality} optional maxLength={256} />}</form.AppField>
            </FieldRow>
            <FieldRow className="sm:grid-cols-2">
              <form.AppField name="sex">{(field) => <field.TextField label={WORDS.sex} optional maxLength={256} />}</form.AppField>
              <form.AppField name="maritalStatus">{(field) => <field.TextField label={WORDS.maritalStatus} optional maxLength={256} />}</form.AppField>
            </FieldRow>
            <FieldRow className="sm:grid-cols-2">
              <form.AppField name="identityNumber">{(field) => <field.TextField label={WORDS.identityNumber} optional autoComplete="off" maxLength={256} />}</form.AppField>
              <form.AppField name="kraPin">{(field) => <field.TextField label={WORDS.kraPin} optional autoComplete="off" maxLength={256} />}</form.AppField>
            </FieldRow>
            <FieldRow className="sm:grid-cols-2">
              <form.AppField name="nssfNumber">{(field) => <field.TextField label={WORDS.nssfNumber} optional autoComplete="off" maxLength={256} />}</form.AppField>
              <form.AppField name="shaNumber">{(field) => <field.TextField label={WORDS.shaNumber} optional autoComplete="off" maxLength={256} />}</form.AppField>
            </FieldRow>

            <FieldSeparator>{WORDS.contact}</FieldSeparator>
            <FieldRow className="sm:grid-cols-2">
              <form.AppField name="personalPhone">{(field) => <field.TextField label={WORDS.personalPhone} optional type="tel" inputMode="tel" maxLength={256} />}</form.AppField>
              <form.AppField name="personalEmail">{(field) => <field.TextField label={WORDS.personalEmail} optional type="email" inputMode="email" maxLength={256} />}</form.AppField>
            </FieldRow>
            <FieldRow className="sm:grid-cols-2">
              <form.AppField name="workPhone">{(field) => <field.TextField label={WORDS.workPhone} optional type="tel" inputMode="tel" maxLength={256} />}</form.AppField>
              <form.AppField name="workEmail">{(field) => <field.TextField label={WORDS.workEmail} optional type="email" inputMode="email" maxLength={256} />}</form.AppField>
            </FieldRow>
            <form.AppField name="workPhoneInDirectory">{(field) => <field.SwitchField label={WORDS.workPhoneInDirectory} />}</form.AppField>
            <form.AppField name="address">{(field) => <field.TextField label={WORDS.address} optional maxLength={256} />}</form.AppField>

            <FieldSeparator>{WORDS.job}</FieldSeparator>
            <FieldRow className="sm:grid-cols-2">
              <form.AppField name="jobTitle">{(field) => <field.TextField label={WORDS.jobTitle} optional maxLength={256} />}</form.AppField>
              <form.AppField name="staffNumber">{(field) => <field.TextField label={WORDS.staffNumber} optional maxLength={30} />}</form.AppField>
            </FieldRow>
            <FieldRow className="sm:grid-cols-2">
              <form.AppField name="startDate">{(field) => <field.DateField label={WORDS.startDate} formatDate={format.day} />}</form.AppField>
              <form.AppField name="contractKind">{(field) => <field.SelectField label={WORDS.contractKind} options={KINDS} />}</form.AppField>
            </FieldRow>
            <FieldRow className="sm:grid-cols-2">
              <form.AppField name="contractEnd">{(field) => <field.DateField label={WORDS.contractEnd} optional={kind !== "fixed_term"} formatDate={format.day} />}</form.AppField>
              <form.AppField name="probationMonths">{(field) => <field.TextField label={WORDS.probationMonths} optional inputMode="numeric" maxLength={2} />}</form.AppField>
            </FieldRow>
            <FieldRow className="sm:grid-cols-2">
              <form.AppField name="noticeDays">{(field) => <field.TextField label={WORDS.noticeDays} optional inputMode="numeric" maxLength={3} />}</form.AppField>
              <form.AppField name="weeklyHours">{(field) => <field.TextField label={WORDS.weeklyHours} optional inputMode="numeric" maxLength={3} />}</form.AppField>
            </FieldRow>
            <form.AppField name="usualPlaceOfWork">{(field) => <field.TextField label={WORDS.usualPlaceOfWork} optional maxLength={256} />}</form.AppField>

            <FieldSeparator>{WORDS.pay}</FieldSeparator>
            <FieldRow className="sm:grid-cols-2">
              <form.AppField name="frequency">{(field) => <field.SelectField label={WORDS.frequency} options={FREQUENCIES} />}</form.AppField>
              <form.AppField name="basicPay">
                {(field) => <field.MoneyField label={WORDS.basicPay} description={WORDS.basicPayHint} parse={(text) => money.parse(text)} format={(minor) => money.format(minor)} currency={money.currency.symbol} />}
              </form.AppField>
            </FieldRow>
            <form.AppField name="resident">{(field) => <field.SwitchField label={WORDS.resident} />}</form.AppField>
            <form.AppField name="overtimeEligible">{(field) => <field.SwitchField label={WORDS.overtimeEligible} />}</form.AppField>
            <form.AppField name="disabilityExemption">{(field) => <field.SwitchField label={WORDS.disability} />}</form.AppField>

            <FieldSeparator>{WORDS.payment}</FieldSeparator>
            <form.AppField name="method">{(field) => <field.ChoiceField label={WORDS.paymentMethod} options={METHODS} />}</form.AppField>
            {method === "mpesa" && <form.AppField name="mpesaNumber">{(field) => <field.TextField label={WORDS.mpesaNumber} type="tel" inputMode="tel" maxLength={32} />}</form.AppField>}
            {method === "bank" && (
              <>
                <FieldRow className="sm:grid-cols-2">
                  <form.AppField name="bank">{(field) => <field.TextField label={WORDS.bank} maxLength={128} />}</form.AppField>
                  <form.AppField name="bankBranch">{(field) => <field.TextField label={WORDS.bankBranch} maxLength={128} />}</form.AppField>
                </FieldRow>
                <FieldRow className="sm:grid-cols-2">
                  <form.AppField name="bankAccount">{(field) => <field.TextField label={WORDS.bankAccount} maxLength={64} />}</form.AppField>
                  <form.AppField name="accountName">{(field) => <field.TextField label={WORDS.accountName} optional maxLength={256} />}</form.AppField>
                </FieldRow>
              </>
            )}

            <FieldSeparator>{WORDS.nextOfKin}</FieldSeparator>
            <KinList form={listsOf(form)} />

            <FieldSeparator>{WORDS.dependants}</FieldSeparator>
            <DependantList form={listsOf(form)} format={format} />

            <FieldSeparator>{WORDS.customFields}</FieldSeparator>
            <CustomFieldList form={listsOf(form)} />
            <button type="submit" hidden />
          </FieldGroup>
        </Form>
      </ResponsiveDialog>
    </form.AppForm>
  );
}
