// Starting a pay run: the payroll month, the pay date, whether it is the month's regular
// pay or a one-off payment, and whom it pays: the monthly paid, or those paid by the week
// or the day, for the days it covers (a week may cross the month's end). The engine works
// out every employee's line; its refusal (a pay date in a locked period, say) shows above
// the form.
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { AppFormDialog, useAppForm } from "@/kit";
import { toast } from "@/notify/notify";
import { showRefusal } from "@/parties/refusals";
import { monthEnd, newRunDefaults, newRunInput, type NewRunValues } from "../payroll-rules";
import type { PayrollRun } from "../payroll-types";
import { WORDS } from "../payroll-words";
import { usePayrollFormat } from "../page/payroll-format";

function monthChoices(today: string, locale = "en-KE") {
  const [year, month] = today.split("-").map(Number) as [number, number];
  return [-2, -1, 0, 1].map((shift) => {
    const date = new Date(Date.UTC(year, month - 1 + shift, 1));
    const value = date.toISOString().slice(0, 7);
    return { value, label: date.toLocaleDateString(locale, { month: "long", year: "numeric", timeZone: "UTC" }) };
  });
}

const KINDS = (["regular", "oneOff"] as const).map((value) => ({ value, label: WORDS.runKinds[value] }));
const FREQUENCIES = (["monthly", "weekly", "daily"] as const).map((value) => ({ value, label: WORDS.frequencies[value] }));

export function NewRunDialog({ onClose, onCreated }: { onClose: () => void; onCreated: (run: PayrollRun) => void }) {
  const format = usePayrollFormat();
  const defaults = newRunDefaults(format.today);
  const form = useAppForm({
    defaultValues: { period: defaults.period, payDate: defaults.payDate, kind: "regular", frequency: "monthly", periodStart: "", periodEnd: "" } as NewRunValues,
    validators: {
      onSubmit: ({ value }: { value: { period: string; payDate: string } }) => {
        if (!/^\d{4}-\d{2}$/.test(value.period)) return { fields: { period: WORDS.monthRequired } };
        if (!value.payDate) return { fields: { payDate: WORDS.payDateRequired } };
        return undefined;
      },
    },
    onSubmit: async ({ value, formApi }) => {
      let run: PayrollRun;
      try {
        run = (await db.createPayrollRun(newRunInput(value))) as PayrollRun;
      } catch (error) {
        showRefusal(formApi, error, () => null);
        return;
      }
      toast.success(WORDS.runStarted(run.label));
      void invalidateBooks();
      onClose();
      onCreated(run);
    },
  });
  return (
    <form.AppForm>
      <AppFormDialog title={WORDS.newRun} submitLabel={WORDS.startRun} pendingLabel={WORDS.starting} onClose={onClose}>
        <form.AppField name="period" listeners={{ onChange: ({ value }) => form.setFieldValue("payDate", monthEnd(value)) }}>
          {(field) => <field.SelectField label={WORDS.month} options={monthChoices(format.today)} />}
        </form.AppField>
        <form.AppField name="payDate">{(field) => <field.DateField label={WORDS.payDate} formatDate={format.day} />}</form.AppField>
        <form.AppField name="kind">{(field) => <field.ChoiceField label={WORDS.runKind} options={KINDS} />}</form.AppField>
        <form.AppField name="frequency">{(field) => <field.ChoiceField label={WORDS.runFrequency} options={FREQUENCIES} />}</form.AppField>
        <form.Subscribe selector={(state) => state.values.frequency}>
          {(frequency) =>
            frequency !== "monthly" && (
              <>
                <form.AppField name="periodStart">{(field) => <field.DateField label={WORDS.periodStart} formatDate={format.day} />}</form.AppField>
                <form.AppField name="periodEnd">{(field) => <field.DateField label={WORDS.periodEnd} formatDate={format.day} />}</form.AppField>
              </>
            )
          }
        </form.Subscribe>
      </AppFormDialog>
    </form.AppForm>
  );
}
