// Starting a pay run: the payroll month, the pay date and whether it is the month's regular
// pay or a one-off payment. The engine works out every employee's line; its refusal (a
// pay date in a locked period, say) shows above the form.
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { AppFormDialog, useAppForm } from "@/kit";
import { toast } from "@/notify/notify";
import { showRefusal } from "@/parties/refusals";
import { monthEnd, newRunDefaults } from "../payroll-rules";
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

export function NewRunDialog({ onClose, onCreated }: { onClose: () => void; onCreated: (run: PayrollRun) => void }) {
  const format = usePayrollFormat();
  const defaults = newRunDefaults(format.today);
  const form = useAppForm({
    defaultValues: { period: defaults.period, payDate: defaults.payDate, kind: "regular" as "regular" | "oneOff" },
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
        run = (await db.createPayrollRun({ period: value.period, frequency: "monthly", payDate: value.payDate, kind: value.kind })) as PayrollRun;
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
      </AppFormDialog>
    </form.AppForm>
  );
}
