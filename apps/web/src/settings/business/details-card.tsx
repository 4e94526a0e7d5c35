// "Shown on your invoices": the company name and the business profile, saved
// together; the name goes to the company only when it changed.
import { useQuery } from "@tanstack/react-query";
import { businessProfileQuery, companyQuery, type Company } from "@/books";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { Card, CardContent, CardDescription, CardHeader, CardTitle, FieldGroup, FieldRow, FieldSet, FieldLegend, OfflineReason, useAppForm, useWriteGate } from "@/kit";
import { PinHint } from "@/kra/pin-hint";
import { reportError, toast } from "@/notify/notify";
import {
  detailsErrors,
  detailsSave,
  detailsValuesOf,
  NAME_MAX,
  PAYBILL_ACCOUNT_MAX,
  TAX_ID_MAX,
  type DetailsValues,
  type ProfileRecord,
} from "./business-rules";

const SAVE_METHODS = ["updateCompany", "setBusinessProfile"] as const;

export function DetailsCard() {
  const company = useQuery(companyQuery);
  const profile = useQuery(businessProfileQuery);
  if (!company.data || !profile.data) return null;
  return <DetailsForm company={company.data} profile={profile.data as ProfileRecord} />;
}

function DetailsForm({ company, profile }: { company: Company; profile: ProfileRecord }) {
  const gate = useWriteGate(SAVE_METHODS);
  const packId = company.packId;
  const ke = packId === "ke";
  const form = useAppForm({
    defaultValues: detailsValuesOf(company.name, profile),
    onSubmit: async ({ value }) => {
      const save = detailsSave(value, company.name);
      try {
        if (save.company) await db.updateCompany!(save.company);
        await db.setBusinessProfile!(save.profile);
      } catch (error) {
        reportError(error, { source: "operation", operation: "save" });
        return;
      }
      toast.success("Business details saved");
      // The form shows what was stored: the tax number cleaned, texts trimmed.
      form.reset(detailsValuesOf(value.name.trim(), save.profile));
      await invalidateBooks();
    },
  });
  const check = (name: keyof DetailsValues) => ({
    onChange: ({ value, fieldApi }: { value: unknown; fieldApi: { form: { state: { values: DetailsValues } } } }) =>
      detailsErrors({ ...fieldApi.form.state.values, [name]: value }, packId)[name],
  });
  const readOnly = gate !== "ready";

  return (
    <Card data-slot="business-details">
      <CardHeader>
        <CardTitle>Shown on your invoices</CardTitle>
        <CardDescription>Your customers see these on every invoice and receipt.</CardDescription>
      </CardHeader>
      <CardContent>
        <form.AppForm>
          <form.Form aria-label="Shown on your invoices">
            <FieldGroup>
              <form.AppField name="name" validators={check("name")}>
                {(field) => <field.TextField label="Business name" maxLength={NAME_MAX} autoComplete="organization" disabled={readOnly} />}
              </form.AppField>
              <FieldRow>
                <form.AppField name="phone" validators={check("phone")}>
                  {(field) => <field.TextField label="Business phone" type="tel" optional autoComplete="tel" disabled={readOnly} />}
                </form.AppField>
                <form.AppField name="email">
                  {(field) => <field.TextField label="Business email" type="email" optional autoComplete="email" disabled={readOnly} />}
                </form.AppField>
              </FieldRow>
              <form.AppField name="address">
                {(field) => <field.TextareaField label="Address" optional rows={2} disabled={readOnly} />}
              </form.AppField>
              {ke && (
                <FieldSet>
                  <FieldLegend>M-PESA</FieldLegend>
                  <FieldRow columns="three">
                    <form.AppField name="tillNumber" validators={check("tillNumber")}>
                      {(field) => <field.TextField label="Till number" optional inputMode="numeric" maxLength={10} disabled={readOnly} />}
                    </form.AppField>
                    <form.AppField name="paybill" validators={check("paybill")}>
                      {(field) => <field.TextField label="Paybill number" optional inputMode="numeric" maxLength={10} disabled={readOnly} />}
                    </form.AppField>
                    <form.AppField name="paybillAccount" validators={check("paybillAccount")}>
                      {(field) => <field.TextField label="Paybill account" optional maxLength={PAYBILL_ACCOUNT_MAX} disabled={readOnly} />}
                    </form.AppField>
                  </FieldRow>
                </FieldSet>
              )}
              <form.AppField name="bankDetails">
                {(field) => (
                  <field.TextareaField
                    label="Bank details for invoices"
                    optional
                    rows={2}
                    placeholder="e.g. Equity Bank, 0123456789, Westlands"
                    disabled={readOnly}
                  />
                )}
              </form.AppField>
              <form.AppField name="taxId" validators={check("taxId")}>
                {(field) => (
                  <field.TextField
                    label={ke ? "KRA PIN" : "VAT number"}
                    description={ke ? <PinHint pin={field.state.value} /> : undefined}
                    optional
                    autoComplete="off"
                    maxLength={TAX_ID_MAX + 4}
                    disabled={readOnly}
                  />
                )}
              </form.AppField>
              <form.AppField name="vatRegistered">
                {(field) => <field.CheckboxField label="I'm registered for VAT" disabled={readOnly} />}
              </form.AppField>
              {gate !== "hidden" && (
                <OfflineReason gate={gate}>
                  <form.SubmitButton className="self-start" pendingLabel="Saving…" disabled={readOnly}>
                    Save
                  </form.SubmitButton>
                </OfflineReason>
              )}
            </FieldGroup>
          </form.Form>
        </form.AppForm>
      </CardContent>
    </Card>
  );
}
