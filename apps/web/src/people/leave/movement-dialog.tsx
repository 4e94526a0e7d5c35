// A movement HR records by hand in someone's leave ledger: the opening balance they came
// with, an adjustment either way, days forfeited, or days paid out as leave pay. The
// engine checks the leave year, the days and the note, and its refusal stays on the form.
import { AppFormDialog, useAppForm } from "@/kit";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { toast } from "@/notify/notify";
import { showRefusal } from "@/parties/refusals";
import { usePeopleFormat } from "../people-format";
import { parseDays } from "./leave-rules";
import type { LeaveType, ManualMovement } from "./leave-types";
import { LEAVE_WORDS as WORDS } from "./leave-words";

export const MOVEMENT_METHODS: Record<ManualMovement, string> = {
  opening: "setOpeningLeave",
  adjustment: "adjustLeave",
  forfeit: "forfeitLeave",
  encashment: "encashLeave",
};

interface MovementForm {
  typeId: string;
  days: string;
  effectiveDate: string;
  leaveYear: string;
  note: string;
}

/** Expired days brought to a decision: the type, the days and the leave year they came from. */
export interface MovementPreset {
  typeId: string;
  days: string;
  leaveYear: string;
}

export function MovementDialog({ kind, employeeId, types, preset, onClose }: { kind: ManualMovement; employeeId: string; types: readonly LeaveType[]; preset?: MovementPreset; onClose: () => void }) {
  const format = usePeopleFormat();
  const form = useAppForm({
    defaultValues: { typeId: preset?.typeId ?? "", days: preset?.days ?? "", effectiveDate: format.today, leaveYear: preset?.leaveYear ?? "", note: "" } as MovementForm,
    validators: {
      onSubmit: ({ value }: { value: MovementForm }) => {
        const fields: Record<string, string> = {};
        if (!value.typeId) fields.typeId = WORDS.typeRequired;
        if (parseDays(value.days) === null) fields.days = WORDS.daysInvalid;
        return Object.keys(fields).length > 0 ? { fields } : undefined;
      },
    },
    onSubmit: async ({ value, formApi }) => {
      const input = { employeeId, typeId: value.typeId, daysMilli: parseDays(value.days) ?? 0, effectiveDate: value.effectiveDate, leaveYear: value.leaveYear.trim(), note: value.note.trim() };
      try {
        await db[MOVEMENT_METHODS[kind]]!(input);
      } catch (error) {
        showRefusal(formApi, error, () => null);
        return;
      }
      toast.success(WORDS.movementSaved(WORDS.movements[kind]));
      void invalidateBooks();
      onClose();
    },
  });
  const options = types.filter((type) => type.id && !type.archived).map((type) => ({ value: type.id!, label: type.name }));
  return (
    <form.AppForm>
      <AppFormDialog title={WORDS.movementTitles[kind]} submitLabel={WORDS.saveMovement} pendingLabel={WORDS.savingMovement} onClose={onClose}>
        <p className="text-sm text-muted-foreground">{WORDS.movementHints[kind]}</p>
        <form.AppField name="typeId">{(field) => <field.SelectField label={WORDS.type} options={options} placeholder={WORDS.chooseType} />}</form.AppField>
        <form.AppField name="days">{(field) => <field.TextField label={WORDS.days} inputMode="decimal" maxLength={12} />}</form.AppField>
        <div className="grid gap-4 sm:grid-cols-2">
          <form.AppField name="effectiveDate">{(field) => <field.DateField label={WORDS.effective} formatDate={format.day} />}</form.AppField>
          <form.AppField name="leaveYear">{(field) => <field.TextField label={WORDS.leaveYear} description={WORDS.leaveYearHint} optional maxLength={10} />}</form.AppField>
        </div>
        <form.AppField name="note">{(field) => <field.TextareaField label={WORDS.note} optional={kind === "opening"} maxLength={1000} />}</form.AppField>
      </AppFormDialog>
    </form.AppForm>
  );
}
