// The customer-withheld part of an invoice's payment dialog: switched on, it fills the
// value left to withhold on and lowers the cash by the worked 2%; a different amount
// needs a note. The dialog saves through the recorder of `useCustomerWithholdingRecorder`.
import { useState } from "react";
import { Field, FieldDescription, FieldLabel, Input, Switch, type MoneyFormatter } from "@/kit";
import { AmountInput } from "@/bill-withholding/amount-input";
import {
  customerWithholdingRecorder,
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
  /** The VAT-able value not yet withheld on (`vatableLeft`). */
  left: number;
  /** Sets the dialog's "Cash received". */
  onCash: (cash: number) => void;
  money: MoneyFormatter;
}

/** One recorder, and so one request key, for the dialog's life. */
export function useCustomerWithholdingRecorder() {
  return useState(() => customerWithholdingRecorder())[0];
}

const NOTE_MAX_BYTES = 4096;
const CERTIFICATE_MAX = 256;

export function CustomerWithheldFields({ draft, onChange, outstanding, left, onCash, money }: CustomerWithheldFieldsProps) {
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
          <Field>
            <FieldLabel htmlFor="customer-withheld-value">VAT-able value</FieldLabel>
            <AmountInput
              id="customer-withheld-value"
              amount={draft.taxable}
              money={money}
              describedBy="customer-withheld-value-note"
              onAmount={(taxable) => onChange({ ...draft, taxable })}
            />
            <FieldDescription id="customer-withheld-value-note">Before VAT.</FieldDescription>
          </Field>
          <Field>
            <FieldLabel htmlFor="customer-withheld-amount">VAT withheld</FieldLabel>
            <AmountInput
              id="customer-withheld-amount"
              amount={withheldAmount(draft)}
              money={money}
              describedBy="customer-withheld-amount-note"
              onAmount={(amount) => onChange({ ...draft, amountOverride: amount === null || amount === worked ? null : amount })}
            />
            <FieldDescription id="customer-withheld-amount-note">{`Worked out: ${money(worked)}. A different amount needs a note.`}</FieldDescription>
          </Field>
          <Field>
            <FieldLabel htmlFor="customer-withheld-why">Why it differs</FieldLabel>
            <Input id="customer-withheld-why" value={draft.note} maxLength={NOTE_MAX_BYTES} onChange={(event) => onChange({ ...draft, note: event.target.value })} />
          </Field>
          <Field>
            <FieldLabel htmlFor="customer-withheld-certificate">Certificate number</FieldLabel>
            <Input
              id="customer-withheld-certificate"
              value={draft.certificateNumber}
              maxLength={CERTIFICATE_MAX}
              autoComplete="off"
              onChange={(event) => onChange({ ...draft, certificateNumber: event.target.value })}
            />
          </Field>
        </>
      )}
    </section>
  );
}
