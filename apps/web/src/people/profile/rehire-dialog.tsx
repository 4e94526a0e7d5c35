// "Rehire": a leaver back on their own record, as the engine's rehire event records it,
// from the first day back with the new spell's job, manager, contract and (for someone
// who may set it) pay. The engine refuses a day on or before the last day in its own
// words, at the date.
import { useQuery } from "@tanstack/react-query";
import { AppFormDialog, useAppForm } from "@/kit";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { toast } from "@/notify/notify";
import { clearRefusal, showRefusal } from "@/parties/refusals";
import type { PeopleFormat } from "../people-format";
import { directoryQuery } from "../people-reads";
import type { EmployeeProfile } from "../people-types";
import { WORDS } from "../people-words";
import { useSetsPay } from "../recruitment/sees-pay";
import { rehireData, rehireFormOf, rehireRefusalField, type RehireForm } from "./rehire-rules";

const KINDS = Object.entries(WORDS.contractKinds).map(([value, label]) => ({ value, label }));
const FREQUENCIES = Object.entries(WORDS.frequencies).map(([value, label]) => ({ value, label }));

export function RehireDialog({ profile, format, onClose }: { profile: EmployeeProfile; format: PeopleFormat; onClose: () => void }) {
  const person = profile.directory;
  // Pay is sent only by someone who may set it and sees what it was.
  const setsPay = useSetsPay() && profile.state.pay.kind === "value";
  const people = useQuery(directoryQuery("active", ""));
  const managers = [{ value: "", label: WORDS.noManager }, ...(people.data ?? []).filter((p) => p.id !== person.id).map((p) => ({ value: p.id, label: p.name }))];
  const form = useAppForm({
    defaultValues: rehireFormOf(profile, format.today),
    listeners: { onChange: ({ fieldApi }) => clearRefusal(fieldApi) },
    validators: {
      onSubmit: ({ value }: { value: RehireForm }) => {
        const fields: Record<string, string> = {};
        if (!value.effectiveDate) fields.effectiveDate = WORDS.dateRequired;
        if (setsPay && value.basicPay === null) fields.basicPay = WORDS.basicRequired;
        return Object.keys(fields).length > 0 ? { fields } : undefined;
      },
    },
    onSubmit: async ({ value, formApi }) => {
      try {
        await db.recordEmployeeEvent({ employeeId: person.id, kind: "rehire", effectiveDate: value.effectiveDate, data: rehireData(value, setsPay), note: value.note.trim() });
      } catch (error) {
        showRefusal(formApi, error, rehireRefusalField);
        return;
      }
      toast.success(WORDS.rehired(person.name, format.day(value.effectiveDate)));
      void invalidateBooks();
      onClose();
    },
  });
  return (
    <form.AppForm>
      <AppFormDialog title={WORDS.rehireTitle(person.name)} submitLabel={WORDS.rehire} pendingLabel={WORDS.rehiring} onClose={onClose}>
        <p className="text-sm text-muted-foreground">{WORDS.rehireHint}</p>
        <form.AppField name="effectiveDate">{(field) => <field.DateField label={WORDS.rehireFirstDay} formatDate={format.day} />}</form.AppField>
        <form.AppField name="jobTitle">{(field) => <field.TextField label={WORDS.jobTitle} optional maxLength={256} />}</form.AppField>
        <form.AppField name="employmentType">{(field) => <field.SelectField label={WORDS.contractKind} options={KINDS} />}</form.AppField>
        <form.AppField name="managerId">{(field) => <field.ComboboxField label={WORDS.newManager} options={managers} />}</form.AppField>
        <form.AppField name="contractEnd">{(field) => <field.DateField label={WORDS.contractEnd} optional formatDate={format.day} />}</form.AppField>
        <form.AppField name="probationEnd">{(field) => <field.DateField label={WORDS.newProbationEnd} optional formatDate={format.day} />}</form.AppField>
        {setsPay ? (
          <>
            <form.AppField name="frequency">{(field) => <field.SelectField label={WORDS.frequency} options={FREQUENCIES} />}</form.AppField>
            <form.AppField name="basicPay">
              {(field) => <field.MoneyField label={WORDS.basicPay} description={WORDS.basicPayHint} parse={(text) => format.codec.parse(text)} format={(minor) => format.codec.format(minor)} currency={format.codec.currency.symbol} />}
            </form.AppField>
          </>
        ) : (
          <p className="text-sm text-muted-foreground">{WORDS.rehirePayKept}</p>
        )}
        <form.AppField name="note">{(field) => <field.TextareaField label={WORDS.note} optional maxLength={1000} />}</form.AppField>
      </AppFormDialog>
    </form.AppForm>
  );
}
