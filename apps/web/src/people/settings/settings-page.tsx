// The people settings: the working week and hours, the leave year, the day-rate bases,
// the retirement age and how long records are kept, the privacy notice staff are shown,
// and the documented departures from the country pack's defaults. The engine checks the
// whole document and keeps it whole.
import { useQuery } from "@tanstack/react-query";
import { useStore } from "@tanstack/react-form";
import { Link } from "@tanstack/react-router";
import { useEffect, useId, useRef, useState } from "react";
import { Button, Card, CardContent, ComboboxPicker, FieldRow, FieldSeparator, Form, FormErrorSummary, FieldGroup, RetryAlert, Skeleton, SubmitButton, TextRow, useAppForm, useWriteGate } from "@/kit";
import { db } from "@/engine/client";
import { queryClient } from "@/engine/query-client";
import { CloseIcon } from "@/kit/icons";
import { toast } from "@/notify/notify";
import { PageHeader } from "@/page/page-header";
import { formMessage } from "@/notify/errors";
import { showFormError, showRefusal } from "@/parties/refusals";
import { packDefaultsQuery, settingsQuery } from "../people-reads";
import type { HrSettings } from "../people-types";
import { WORDS } from "../people-words";
import { usePrivacyNoticeOptions } from "./privacy-notices";
import { checkSettingsForm, overrideValue, packFieldOptions, packFieldWords, refusalInWords, refusedOverride, settingsForm, settingsOf, type SettingsForm } from "./settings-rules";

const options = <K extends string>(words: Record<K, string>) => (Object.keys(words) as K[]).map((value) => ({ value, label: words[value] }));

export function SettingsPage() {
  const settings = useQuery(settingsQuery);
  const back = (
    <Link to="/people" className="underline-offset-2 hover:underline">
      {WORDS.backToPeople}
    </Link>
  );
  let body;
  if (settings.isPending) body = <Skeleton className="h-96" />;
  else if (settings.isError) body = <RetryAlert title={WORDS.settingsFailed} onRetry={() => void settings.refetch()} error={settings.error} />;
  else body = <SettingsBody settings={settings.data} />;
  return (
    <section className="mx-auto flex w-full max-w-3xl flex-col gap-4">
      <PageHeader title={WORDS.settingsTitle} breadcrumb={back} description={WORDS.settingsIntro} />
      {body}
    </section>
  );
}

function SettingsBody({ settings }: { settings: HrSettings }) {
  const gate = useWriteGate(["saveHrSettings"]);
  // The departure a refused save names, marked where it stands in the list.
  const [refused, setRefused] = useState<{ index: number; message: string } | null>(null);
  const refusedRow = useRef<HTMLLIElement>(null);
  useEffect(() => {
    refusedRow.current?.scrollIntoView?.({ block: "center" });
  }, [refused]);
  const pack = useQuery(packDefaultsQuery);
  const fieldLabel = useId();
  const form = useAppForm({
    defaultValues: settingsForm(settings),
    validators: {
      onSubmit: ({ value }: { value: SettingsForm }) => {
        const errors = checkSettingsForm(value);
        return Object.keys(errors).length > 0 ? { fields: errors } : undefined;
      },
    },
    onSubmit: async ({ value, formApi }) => {
      let saved: HrSettings;
      try {
        saved = (await db.saveHrSettings(settingsOf(value))) as HrSettings;
      } catch (error) {
        const index = refusedOverride(formMessage(error), value.packOverrides);
        if (index === null) {
          showRefusal(formApi, error, () => null);
          setRefused(null);
          return;
        }
        // The default is named as the list names it, in words, not by its place in the pack.
        const message = refusalInWords(formMessage(error), pack.data);
        showFormError(formApi, message);
        setRefused({ index, message });
        return;
      }
      setRefused(null);
      // The saved document is the one stored: no need to read it again.
      queryClient.setQueryData(settingsQuery.queryKey, saved);
      formApi.reset(settingsForm(saved));
      toast.success(WORDS.settingsSaved);
    },
  });
  const mode = useStore(form.store, (state) => state.values.leaveYearMode);
  const [draft, setDraft] = useState({ field: "", value: "", note: "" });
  const readOnly = gate !== "ready";
  const notices = usePrivacyNoticeOptions();

  return (
    <form.AppForm>
      <Card>
        <CardContent>
          <Form aria-label={WORDS.settingsTitle}>
            <FieldGroup>
              <FormErrorSummary />
              <FieldSeparator>{WORDS.workingWeek}</FieldSeparator>
              <fieldset className="grid grid-cols-2 gap-x-6 gap-y-2 sm:grid-cols-4">
                <legend className="mb-2 text-sm font-medium sm:col-span-4">{WORDS.restDays}</legend>
                {WORDS.weekdays.map((day, index) => (
                  <form.AppField key={day} name={`rest[${index}]`}>
                    {(field) => <field.CheckboxField label={day} disabled={readOnly} />}
                  </form.AppField>
                ))}
              </fieldset>
              <form.AppField name="weeklyHours">{(field) => <field.TextField label={WORDS.weeklyHoursSetting} inputMode="decimal" maxLength={7} disabled={readOnly} />}</form.AppField>

              <FieldSeparator>{WORDS.leave}</FieldSeparator>
              <form.AppField name="leaveYearMode">
                {(field) => <field.ChoiceField label={WORDS.leaveYear} options={[{ value: "calendar", label: WORDS.leaveYearCalendar }, { value: "date", label: WORDS.leaveYearFrom }]} disabled={readOnly} />}
              </form.AppField>
              {mode === "date" && <form.AppField name="leaveYearStart">{(field) => <field.TextField label={WORDS.leaveYearStart} placeholder="07-01" maxLength={5} disabled={readOnly} />}</form.AppField>}
              <form.AppField name="accrualPauseAfterDays">{(field) => <field.TextField label={WORDS.accrualPause} inputMode="numeric" maxLength={4} disabled={readOnly} />}</form.AppField>

              <FieldSeparator>{WORDS.dayRates}</FieldSeparator>
              <FieldRow className="sm:grid-cols-2">
                <form.AppField name="dayRateDivisor">{(field) => <field.TextField label={WORDS.dayRateDivisor} inputMode="numeric" maxLength={3} disabled={readOnly} />}</form.AppField>
                <form.AppField name="deductionDayBasis">{(field) => <field.SelectField label={WORDS.deductionDayBasis} options={options(WORDS.dayBases)} disabled={readOnly} />}</form.AppField>
              </FieldRow>
              <FieldRow className="sm:grid-cols-2">
                <form.AppField name="leavePayBasis">{(field) => <field.SelectField label={WORDS.leavePayBasis} options={options(WORDS.leavePayBases)} disabled={readOnly} />}</form.AppField>
                <form.AppField name="severanceBasis">{(field) => <field.SelectField label={WORDS.severanceBasis} options={options(WORDS.severanceBases)} disabled={readOnly} />}</form.AppField>
              </FieldRow>

              <FieldSeparator>{WORDS.records}</FieldSeparator>
              <FieldRow className="sm:grid-cols-2">
                <form.AppField name="retirementAge">{(field) => <field.TextField label={WORDS.retirementAge} inputMode="numeric" maxLength={3} disabled={readOnly} />}</form.AppField>
                <form.AppField name="retentionYears">{(field) => <field.TextField label={WORDS.retentionYears} inputMode="numeric" maxLength={3} disabled={readOnly} />}</form.AppField>
              </FieldRow>
              <form.AppField name="approvalEscalationDays">{(field) => <field.TextField label={WORDS.approvalEscalationDays} inputMode="numeric" maxLength={3} disabled={readOnly} />}</form.AppField>
              <form.AppField name="anniversariesOnHome">{(field) => <field.SwitchField label={WORDS.anniversariesOnHome} disabled={readOnly} />}</form.AppField>
              {notices && <form.AppField name="privacyNoticePolicyId">{(field) => <field.SelectField label={WORDS.privacyNotice} options={notices} disabled={readOnly} />}</form.AppField>}

              <FieldSeparator>{WORDS.overrides}</FieldSeparator>
              <form.AppField name="packOverrides" mode="array">
                {(list) =>
                  list.state.value.length === 0 ? (
                    <p className="text-sm text-muted-foreground">{WORDS.noOverrides}</p>
                  ) : (
                    <ul className="flex flex-col divide-y text-sm">
                      {list.state.value.map((override, index) => (
                        <li
                          key={`${override.field}-${index}`}
                          ref={refused?.index === index ? refusedRow : undefined}
                          aria-invalid={refused?.index === index || undefined}
                          data-slot={refused?.index === index ? "refused-override" : undefined}
                          className={`flex items-start justify-between gap-2 py-2 ${refused?.index === index ? "rounded-md border border-destructive px-2" : ""}`}
                        >
                          <span className="flex flex-col">
                            <span className="font-medium">
                              {packFieldWords(pack.data, override.field)}: {JSON.stringify(override.value)}
                            </span>
                            <span className="text-muted-foreground">{override.note}</span>
                            {refused?.index === index && <span className="text-destructive">{refused.message}</span>}
                          </span>
                          {!readOnly && (
                            <Button
                              variant="ghost"
                              size="icon-sm"
                              aria-label={WORDS.removeOverride(packFieldWords(pack.data, override.field))}
                              onClick={() => {
                                list.removeValue(index);
                                setRefused(null);
                              }}
                            >
                              <CloseIcon />
                            </Button>
                          )}
                        </li>
                      ))}
                    </ul>
                  )
                }
              </form.AppField>
              {!readOnly && (
                <div className="flex flex-col gap-3 rounded-md border border-dashed p-3" data-slot="new-override">
                  <div className="grid gap-3 sm:grid-cols-2">
                    {/* A default is named in words, so its picker takes the whole row. */}
                    <div className="flex flex-col gap-1.5 text-sm sm:col-span-2">
                      <span id={fieldLabel} className="font-medium">
                        {WORDS.overrideField}
                      </span>
                      <ComboboxPicker
                        aria-labelledby={fieldLabel}
                        title={WORDS.overrideField}
                        placeholder={WORDS.overrideFieldHint}
                        options={packFieldOptions(pack.data)}
                        // Until the pack's defaults are read the list is empty and has no search,
                        // so what a person typed into it would be lost.
                        disabled={!pack.data}
                        value={draft.field || null}
                        onValueChange={(field) => setDraft({ ...draft, field: field ?? "" })}
                      />
                    </div>
                    <TextRow label={WORDS.overrideValue} value={draft.value} maxLength={1000} onChange={(value) => setDraft({ ...draft, value })} />
                    <TextRow label={WORDS.overrideNote} value={draft.note} maxLength={1000} onChange={(note) => setDraft({ ...draft, note })} />
                  </div>
                  <Button
                    size="sm"
                    variant="outline"
                    className="self-start"
                    disabled={!draft.field.trim()}
                    onClick={() => {
                      form.pushFieldValue("packOverrides", { field: draft.field.trim(), value: overrideValue(draft.value), note: draft.note.trim() });
                      setDraft({ field: "", value: "", note: "" });
                    }}
                  >
                    {WORDS.addOverride}
                  </Button>
                </div>
              )}
              {gate !== "hidden" && (
                <div className="flex justify-end">
                  <SubmitButton pendingLabel={WORDS.saving} disabled={readOnly}>
                    {WORDS.saveSettings}
                  </SubmitButton>
                </div>
              )}
            </FieldGroup>
          </Form>
        </CardContent>
      </Card>
    </form.AppForm>
  );
}
