// An overtime claim for one day: HR or a supervisor claims for someone and may set the
// rate; an employee claims their own at the country's rate. The engine's warnings (not
// eligible, a class that does not fit the day) stop the claim until a note is written.
import { AppFormDialog, useAppForm } from "@/kit";
import { showRefusal } from "@/parties/refusals";
import { usePeopleFormat } from "../people-format";
import { hoursMilliOf, rateBpsOf } from "./attendance-rules";
import { OVERTIME_CLASSES, type OvertimeClaim, type OvertimeClass, type OvertimeInput } from "./attendance-types";
import { ATTENDANCE_WORDS as WORDS } from "./attendance-words";

interface ClaimForm {
  employeeId: string;
  date: string;
  hours: string;
  class: OvertimeClass;
  rate: string;
  note: string;
}

const CLASSES = OVERTIME_CLASSES.map((value) => ({ value, label: WORDS.classes[value] }));

/** With `employees` the claim names a person and may set a rate; without, it is the caller's own. */
export function OvertimeDialog({ employees, onSend, onClose }: { employees?: { value: string; label: string }[]; onSend: (claim: OvertimeInput) => Promise<OvertimeClaim>; onClose: () => void }) {
  const format = usePeopleFormat();
  const form = useAppForm({
    defaultValues: { employeeId: "", date: format.today, hours: "", class: "weekday", rate: "", note: "" } as ClaimForm,
    validators: {
      onSubmit: ({ value }: { value: ClaimForm }) => {
        const fields: Record<string, string> = {};
        if (employees && !value.employeeId) fields.employeeId = WORDS.chooseEmployee;
        const hours = hoursMilliOf(value.hours);
        if (!hours) fields.hours = WORDS.badHours;
        if (rateBpsOf(value.rate) === undefined) fields.rate = WORDS.badRate;
        return Object.keys(fields).length > 0 ? { fields } : undefined;
      },
    },
    onSubmit: async ({ value, formApi }) => {
      try {
        await onSend({ employeeId: value.employeeId, date: value.date, hoursMilli: hoursMilliOf(value.hours)!, class: value.class, rateBps: rateBpsOf(value.rate) ?? null, note: value.note });
      } catch (error) {
        showRefusal(formApi, error, () => null);
        return;
      }
      onClose();
    },
  });
  return (
    <form.AppForm>
      <AppFormDialog title={WORDS.claimTitle} submitLabel={WORDS.sendClaim} pendingLabel={WORDS.sendingClaim} onClose={onClose}>
        {employees && <form.AppField name="employeeId">{(field) => <field.ComboboxField label={WORDS.employee} options={employees} />}</form.AppField>}
        <form.AppField name="date">{(field) => <field.DateField label={WORDS.date} max={format.today} formatDate={format.day} />}</form.AppField>
        <form.AppField name="hours">{(field) => <field.TextField label={WORDS.hoursWorked} inputMode="decimal" placeholder="2.5" />}</form.AppField>
        <form.AppField name="class">{(field) => <field.ChoiceField label={WORDS.overtimeClass} options={CLASSES} />}</form.AppField>
        {employees && <form.AppField name="rate">{(field) => <field.TextField label={WORDS.rate} description={WORDS.rateHint} inputMode="decimal" optional />}</form.AppField>}
        <form.AppField name="note">{(field) => <field.TextareaField label={WORDS.claimNote} description={WORDS.claimNoteHint} maxLength={1000} optional />}</form.AppField>
      </AppFormDialog>
    </form.AppForm>
  );
}
