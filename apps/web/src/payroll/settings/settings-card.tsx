// The book's payroll settings; the account mappings are kept as stored (they are set with
// the chart of accounts) and sent back unchanged.
import { useStore } from "@tanstack/react-form";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { Card, CardContent, CardDescription, CardHeader, CardTitle, FieldGroup, useAppForm, useWriteGate } from "@/kit";
import { toast } from "@/notify/notify";
import { showRefusal } from "@/parties/refusals";
import type { PayrollSettings } from "../payroll-types";
import { WORDS } from "../payroll-words";

const BASES = (["perPeriod", "monthToDate"] as const).map((value) => ({ value, label: WORDS.shortRunBases[value] }));
const POST_ON = (["payDate", "periodEnd"] as const).map((value) => ({ value, label: WORDS.postOns[value] }));

type SettingsForm = Omit<PayrollSettings, "mappings" | "weeklyPeriods" | "dailyPeriods"> & { weeklyPeriods: string; dailyPeriods: string };

const periods = (text: string) => (/^\d+$/.test(text.trim()) ? Number(text.trim()) : Number.NaN);

/** A count the engine would refuse, with its sentence; its range check stays the engine's. */
function periodsError(text: string): string | undefined {
  return Number.isNaN(periods(text)) ? WORDS.periodsHint : undefined;
}

export function SettingsCard({ settings }: { settings: PayrollSettings }) {
  const gate = useWriteGate(["savePayrollSettings"]);
  const form = useAppForm({
    defaultValues: {
      approvalRequired: settings.approvalRequired,
      weeklyPeriods: String(settings.weeklyPeriods),
      dailyPeriods: String(settings.dailyPeriods),
      shortRunBasis: settings.shortRunBasis,
      postOn: settings.postOn,
    } as SettingsForm,
    validators: {
      onSubmit: ({ value }: { value: SettingsForm }) => {
        const fields = { weeklyPeriods: periodsError(value.weeklyPeriods), dailyPeriods: periodsError(value.dailyPeriods) };
        return fields.weeklyPeriods || fields.dailyPeriods ? { fields } : undefined;
      },
    },
    onSubmit: async ({ value, formApi }) => {
      try {
        await db.savePayrollSettings({ ...value, mappings: settings.mappings, weeklyPeriods: periods(value.weeklyPeriods), dailyPeriods: periods(value.dailyPeriods) });
      } catch (error) {
        showRefusal(formApi, error, () => null);
        return;
      }
      toast.success(WORDS.settingsSaved);
      void invalidateBooks();
    },
  });
  const submitting = useStore(form.store, (state) => state.isSubmitting);
  const disabled = gate !== "ready" || submitting;
  const mapped = Object.keys(settings.mappings).length;

  return (
    <Card>
      <CardHeader>
        <CardTitle>{WORDS.payrollSettings}</CardTitle>
        <CardDescription>{WORDS.payrollSettingsHint}</CardDescription>
      </CardHeader>
      <CardContent>
        <form.AppForm>
          <form.Form aria-label={WORDS.payrollSettings}>
            <FieldGroup>
              <form.FormErrorSummary />
              <form.AppField name="approvalRequired">{(field) => <field.SwitchField label={WORDS.approvalRequired} disabled={disabled} />}</form.AppField>
              <div className="grid gap-4 md:grid-cols-2">
                <form.AppField name="weeklyPeriods">{(field) => <field.TextField label={WORDS.weeklyPeriods} inputMode="numeric" description={WORDS.periodsHint} disabled={disabled} />}</form.AppField>
                <form.AppField name="dailyPeriods">{(field) => <field.TextField label={WORDS.dailyPeriods} inputMode="numeric" description={WORDS.periodsHint} disabled={disabled} />}</form.AppField>
                <form.AppField name="shortRunBasis">{(field) => <field.SelectField label={WORDS.shortRunBasis} options={BASES} disabled={disabled} />}</form.AppField>
                <form.AppField name="postOn">{(field) => <field.SelectField label={WORDS.postOn} options={POST_ON} disabled={disabled} />}</form.AppField>
              </div>
              {mapped > 0 && <p className="text-sm text-muted-foreground">{WORDS.mappings(mapped)}</p>}
              {gate !== "hidden" && (
                <div>
                  <form.SubmitButton pendingLabel={WORDS.saving} disabled={gate !== "ready"}>
                    {WORDS.save}
                  </form.SubmitButton>
                </div>
              )}
            </FieldGroup>
          </form.Form>
        </form.AppForm>
      </CardContent>
    </Card>
  );
}
