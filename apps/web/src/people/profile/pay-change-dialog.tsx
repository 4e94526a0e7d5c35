// "Change pay": a dated change of basic pay and of whether overtime is paid, recorded as
// a pay event with its reason. The recurring items go back as they are; the engine may
// hold the change for approval.
import type { AnyFieldApi } from "@tanstack/react-form";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { AppFormDialog, useAppForm } from "@/kit";
import { toast } from "@/notify/notify";
import { clearRefusal, showRefusal } from "@/parties/refusals";
import type { PeopleFormat } from "../people-format";
import type { EmployeeEvent, PayState } from "../people-types";
import { WORDS } from "../people-words";

const DATE_REFUSALS: ReadonlySet<string> = new Set([WORDS.notEmployedOnDate, WORDS.finalPaySettled]);
/** A refused date's sentence goes once another date is chosen, and the change may be recorded again. */
const clearOnDateChange = { onChange: ({ fieldApi }: { fieldApi: AnyFieldApi }) => clearRefusal(fieldApi) };

interface PayChangeForm {
  effectiveDate: string;
  basicPay: number | null;
  overtimeEligible: boolean;
  note: string;
}

export function PayChangeDialog({ employeeId, pay, format, onClose }: { employeeId: string; pay: PayState; format: PeopleFormat; onClose: () => void }) {
  const form = useAppForm({
    defaultValues: { effectiveDate: format.today, basicPay: pay.basicPay, overtimeEligible: pay.overtimeEligible === true, note: "" } as PayChangeForm,
    validators: {
      onSubmit: ({ value }: { value: PayChangeForm }) => {
        const fields: Record<string, string> = {};
        if (!value.effectiveDate) fields.effectiveDate = WORDS.dateRequired;
        if (value.basicPay === null) fields.basicPay = WORDS.basicRequired;
        return Object.keys(fields).length > 0 ? { fields } : undefined;
      },
    },
    onSubmit: async ({ value, formApi }) => {
      let event: EmployeeEvent;
      try {
        event = (await db.recordPayChange({ employeeId, effectiveDate: value.effectiveDate, basicPay: value.basicPay, recurringItems: pay.recurringItems, overtimeEligible: value.overtimeEligible, note: value.note.trim() })) as EmployeeEvent;
      } catch (error) {
        showRefusal(formApi, error, (message) => (DATE_REFUSALS.has(message) ? "effectiveDate" : null));
        return;
      }
      toast.success(event.pendingApproval ? WORDS.payChangeWaits : WORDS.payChangeRecorded);
      void invalidateBooks();
      onClose();
    },
  });
  return (
    <form.AppForm>
      <AppFormDialog title={WORDS.changePayTitle} submitLabel={WORDS.recordPayChange} pendingLabel={WORDS.recording} onClose={onClose}>
        <form.AppField name="effectiveDate" listeners={clearOnDateChange}>{(field) => <field.DateField label={WORDS.effectiveFrom} formatDate={format.day} />}</form.AppField>
        <form.AppField name="basicPay">
          {(field) => <field.MoneyField label={WORDS.newBasicPay} description={WORDS.basicPayHint} parse={(text) => format.codec.parse(text)} format={(minor) => format.codec.format(minor)} currency={format.codec.currency.symbol} />}
        </form.AppField>
        <form.AppField name="overtimeEligible">{(field) => <field.SwitchField label={WORDS.overtimeEligible} />}</form.AppField>
        <form.AppField name="note">{(field) => <field.TextareaField label={WORDS.reason} maxLength={1000} />}</form.AppField>
      </AppFormDialog>
    </form.AppForm>
  );
}
