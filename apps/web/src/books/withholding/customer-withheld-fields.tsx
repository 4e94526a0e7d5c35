// The customer-withheld part of an invoice's payment dialog: switched on, it fills the
// value left to withhold on and lowers the cash by the worked 2%; a different amount
// needs a note. The dialog saves through the recorder of `useCustomerWithholdingRecorder`
// and hands a refusal back to stand at its field.
import { useState } from "react";
import { Field, FieldDescription, FieldError, FieldLabel, Input, Switch, type MoneyFormatter } from "@/kit";
import { AmountInput } from "@/bill-withholding/amount-input";
import {
  CERTIFICATE_MISSING,
  customerWithholdingRecorder,
  NOTE_MISSING,
  VALUE_MISSING,
  switchedOnDraft,
  withheldAmount,
  workedVat,
  type CustomerWithheldDraft,
} from "./customer-withholding";

export interface CustomerWithheldFieldsProps {
  draft: CustomerWithheldDraft;
  onChange: (draft: CustomerWithheldDraft) => void;
  /** What the invoice still owes, before this payment. */
  outstanding: number;
  /** The VAT-able value not yet withheld on, as the engine works it out (`vatableLeft`). */
  left: number;
  /** Sets the dialog's "Cash received". */
  onCash: (cash: number) => void;
  money: MoneyFormatter;
  /** The dialog's standing refusal, shown at the field it names. */
  problem?: { message: string; field?: string | undefined } | null;
}

export const customerWithheldFieldId = {
  value: "customer-withheld-value",
  amount: "customer-withheld-amount",
  note: "customer-withheld-why",
  certificate: "customer-withheld-certificate",
} as const;

const FIELD_IDS = customerWithheldFieldId;

const FIELD_OF_REFUSAL: Readonly<Record<string, string>> = {
  [VALUE_MISSING]: FIELD_IDS.value,
  [CERTIFICATE_MISSING]: FIELD_IDS.certificate,
  [NOTE_MISSING]: FIELD_IDS.note,
};

/** The id of the field a refusal of the recorder belongs to. */
export function customerWithheldFieldOf(refusal: string): string | undefined {
  return FIELD_OF_REFUSAL[refusal];
}

/** One recorder, and so one request key, for the dialog's life. */
export function useCustomerWithholdingRecorder() {
  return useState(() => customerWithholdingRecorder())[0];
}

const NOTE_MAX_BYTES = 4096;
const CERTIFICATE_MAX = 256;

export function CustomerWithheldFields({ draft, onChange, outstanding, left, onCash, money, problem }: CustomerWithheldFieldsProps) {
  const refusal = (id: string) => (problem && problem.field === id ? problem.message : null);
  const marked = (id: string) => ({ "data-invalid": refusal(id) ? true : undefined });
  const error = (id: string) => <FieldError id={`${id}-error`} messages={refusal(id) ? [refusal(id)!] : []} />;
  const toggle = (on: boolean) => {
    if (!on) {
      onChange({ ...draft, on: false });
      return;
    }
    const next = switchedOnDraft(draft, outstanding, left);
    onChange(next.draft);
    onCash(next.cash);
  };
  const worked = workedVat(draft.taxable ?? 0);
  return (
    <section className="flex flex-col gap-4" aria-label="Customer withheld VAT" data-slot="customer-withheld">
      <Field orientation="horizontal">
        <Switch id="customer-withheld" checked={draft.on} onCheckedChange={toggle} aria-describedby="customer-withheld-note" />
        <div className="flex flex-col gap-1">
          <FieldLabel htmlFor="customer-withheld">Customer withheld VAT</FieldLabel>
          <FieldDescription id="customer-withheld-note">They paid less 2% and gave you a certificate.</FieldDescription>
        </div>
      </Field>
      {draft.on && (
        <>
          <Field {...marked(FIELD_IDS.value)}>
            <FieldLabel htmlFor={FIELD_IDS.value}>VAT-able value</FieldLabel>
            <AmountInput
              id={FIELD_IDS.value}
              amount={draft.taxable}
              money={money}
              describedBy="customer-withheld-value-note"
              refusal={refusal(FIELD_IDS.value)}
              onAmount={(taxable) => onChange({ ...draft, taxable })}
            />
            <FieldDescription id="customer-withheld-value-note">Before VAT.</FieldDescription>
          </Field>
          <Field {...marked(FIELD_IDS.amount)}>
            <FieldLabel htmlFor={FIELD_IDS.amount}>VAT withheld</FieldLabel>
            <AmountInput
              id={FIELD_IDS.amount}
              amount={withheldAmount(draft)}
              money={money}
              describedBy="customer-withheld-amount-note"
              refusal={refusal(FIELD_IDS.amount)}
              onAmount={(amount) => onChange({ ...draft, amountOverride: amount === null || amount === worked ? null : amount })}
            />
            <FieldDescription id="customer-withheld-amount-note">{`Worked out: ${money(worked)}. A different amount needs a note.`}</FieldDescription>
          </Field>
          <Field {...marked(FIELD_IDS.note)}>
            <FieldLabel htmlFor={FIELD_IDS.note}>Why it differs</FieldLabel>
            <Input
              id={FIELD_IDS.note}
              value={draft.note}
              maxLength={NOTE_MAX_BYTES}
              aria-invalid={!!refusal(FIELD_IDS.note) || undefined}
              aria-describedby={refusal(FIELD_IDS.note) ? `${FIELD_IDS.note}-error` : undefined}
              onChange={(event) => onChange({ ...draft, note: event.target.value })}
            />
            {error(FIELD_IDS.note)}
          </Field>
          <Field {...marked(FIELD_IDS.certificate)}>
            <FieldLabel htmlFor={FIELD_IDS.certificate}>Certificate number</FieldLabel>
            <Input
              id={FIELD_IDS.certificate}
              value={draft.certificateNumber}
              maxLength={CERTIFICATE_MAX}
              autoComplete="off"
              aria-invalid={!!refusal(FIELD_IDS.certificate) || undefined}
              aria-describedby={refusal(FIELD_IDS.certificate) ? `${FIELD_IDS.certificate}-error` : undefined}
              onChange={(event) => onChange({ ...draft, certificateNumber: event.target.value })}
            />
            {error(FIELD_IDS.certificate)}
          </Field>
        </>
      )}
    </section>
  );
}
