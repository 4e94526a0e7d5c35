// A leave type written or changed: how it is counted, how much a year and how it builds
// up, its pay tiers, eligibility, carry-over, expiry, notice and legal floor. An
// entitlement below the floor asks for a note, which the engine keeps in its audit.
import { useStore } from "@tanstack/react-form";
import { AppFormDialog, Button, FieldSeparator, useAppForm } from "@/kit";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { toast } from "@/notify/notify";
import { showRefusal } from "@/parties/refusals";
import { checkTypeForm, typeBelowFloor, typeInputOf, type TypeForm } from "./leave-rules";
import type { LeaveType } from "./leave-types";
import { LEAVE_WORDS as WORDS } from "./leave-words";

const UNITS = (Object.keys(WORDS.units) as (keyof typeof WORDS.units)[]).map((value) => ({ value, label: WORDS.units[value] }));
const ACCRUALS = (Object.keys(WORDS.accruals) as (keyof typeof WORDS.accruals)[]).map((value) => ({ value, label: WORDS.accruals[value] }));
const MAX_TIERS = 5;

export function TypeDialog({ start, onClose }: { start: TypeForm; onClose: () => void }) {
  const form = useAppForm({
    defaultValues: start,
    validators: {
      onSubmit: ({ value }: { value: TypeForm }) => {
        const fields = checkTypeForm(value, WORDS);
        return Object.keys(fields).length > 0 ? { fields } : undefined;
      },
    },
    onSubmit: async ({ value, formApi }) => {
      let saved: LeaveType;
      try {
        saved = (await db.saveLeaveType(typeInputOf(value))) as LeaveType;
      } catch (error) {
        showRefusal(formApi, error, () => null);
        return;
      }
      toast.success(WORDS.savedType(saved.name));
      void invalidateBooks();
      onClose();
    },
  });
  const below = useStore(form.store, (state) => typeBelowFloor(state.values));
  const health = useStore(form.store, (state) => state.values.healthClass);
  const title = start.id ? `${WORDS.editType} ${start.name}` : WORDS.newType;
  return (
    <form.AppForm>
      <AppFormDialog title={title} submitLabel={WORDS.saveType} pendingLabel={WORDS.savingType} onClose={onClose}>
        <form.AppField name="name">{(field) => <field.TextField label={WORDS.typeName} maxLength={60} />}</form.AppField>
        <div className="grid gap-4 sm:grid-cols-2">
          <form.AppField name="unit">{(field) => <field.SelectField label={WORDS.unit} options={UNITS} />}</form.AppField>
          <form.AppField name="entitlement">{(field) => <field.TextField label={WORDS.entitlement} inputMode="decimal" maxLength={8} />}</form.AppField>
          <form.AppField name="accrual">{(field) => <field.SelectField label={WORDS.accrual} options={ACCRUALS} />}</form.AppField>
          <form.AppField name="statutoryMin">{(field) => <field.TextField label={WORDS.statutoryMin} inputMode="decimal" maxLength={8} />}</form.AppField>
        </div>
        <FieldSeparator>{WORDS.payTiers}</FieldSeparator>
        <p className="text-sm text-muted-foreground">{WORDS.payTiersHint}</p>
        <form.Field name="tiers" mode="array">
          {(list) => (
            <div className="flex flex-col gap-3">
              {list.state.value.map((_, index) => (
                <div key={index} className="grid grid-cols-[1fr_1fr_auto] items-end gap-2" data-slot="pay-tier">
                  <form.AppField name={`tiers[${index}].days`}>{(field) => <field.TextField label={WORDS.tierDays(index + 1)} inputMode="decimal" maxLength={8} />}</form.AppField>
                  <form.AppField name={`tiers[${index}].payPercent`}>{(field) => <field.TextField label={WORDS.tierPay(index + 1)} inputMode="decimal" maxLength={6} />}</form.AppField>
                  <Button variant="ghost" size="sm" aria-label={WORDS.removeTier(index + 1)} onClick={() => list.removeValue(index)}>
                    ✕
                  </Button>
                </div>
              ))}
              {list.state.value.length < MAX_TIERS && (
                <Button variant="outline" size="sm" className="w-fit" onClick={() => list.pushValue({ days: "", payPercent: "100" })}>
                  {WORDS.addTier}
                </Button>
              )}
            </div>
          )}
        </form.Field>
        <FieldSeparator />
        <div className="grid gap-4 sm:grid-cols-2">
          <form.AppField name="eligibleAfterMonths">{(field) => <field.TextField label={WORDS.eligibleAfter} inputMode="numeric" maxLength={3} />}</form.AppField>
          <form.AppField name="minNoticeDays">{(field) => <field.TextField label={WORDS.minNotice} inputMode="numeric" maxLength={3} />}</form.AppField>
          <form.AppField name="carryOverMax">{(field) => <field.TextField label={WORDS.carryOver} inputMode="decimal" optional maxLength={8} />}</form.AppField>
          <form.AppField name="expiryMonths">{(field) => <field.TextField label={WORDS.expiryMonths} inputMode="numeric" optional maxLength={3} />}</form.AppField>
        </div>
        <form.AppField name="requiresDocument">{(field) => <field.CheckboxField label={WORDS.requiresDocument} />}</form.AppField>
        <form.AppField name="healthClass">{(field) => <field.CheckboxField label={WORDS.healthClass} disabled={start.healthClass && start.packKey !== null} />}</form.AppField>
        <form.AppField name="pausesAccrual">{(field) => <field.CheckboxField label={WORDS.pausesAccrual} />}</form.AppField>
        {!health && <form.AppField name="showTypeToTeam">{(field) => <field.CheckboxField label={WORDS.showToTeam} />}</form.AppField>}
        {below && <form.AppField name="overrideNote">{(field) => <field.TextareaField label={WORDS.typeNote} description={WORDS.typeNoteHint} maxLength={1000} />}</form.AppField>}
      </AppFormDialog>
    </form.AppForm>
  );
}
