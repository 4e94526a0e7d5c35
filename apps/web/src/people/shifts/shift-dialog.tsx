// Planning or editing one shift: a shift type fills in its times, break, colour and label,
// which may then be changed; a shift that ends at or before its start ends the next day.
// The engine's conflicts (overlap, leave, not employed) come back as warnings once saved.
import { useState } from "react";
import { AppFormDialog, Button, NoteDialog, useAppForm, useMethodsAllowed } from "@/kit";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { toast } from "@/notify/notify";
import { showRefusal } from "@/parties/refusals";
import { usePeopleFormat } from "../people-format";
import { attempt } from "../people-write";
import { SHIFT_COLOURS, type Shift, type ShiftColour, type ShiftInput, type ShiftSaved, type ShiftTemplate } from "./shift-types";
import { SHIFT_WORDS as WORDS } from "./shift-words";

const TIME = /^([01]\d|2[0-3]):[0-5]\d$/;
const NO_TEMPLATE = "none";
const COLOURS = SHIFT_COLOURS.map((value) => ({ value, label: WORDS.colours[value] }));

interface ShiftForm {
  templateId: string;
  start: string;
  end: string;
  breakMinutes: string;
  colour: ShiftColour;
  label: string;
  note: string;
}

export interface ShiftTarget {
  employeeId: string;
  name: string;
  date: string;
  shift?: Shift;
}

function formOf(target: ShiftTarget, template: ShiftTemplate | undefined): ShiftForm {
  const from = target.shift ?? template;
  return {
    templateId: target.shift?.templateId ?? template?.id ?? NO_TEMPLATE,
    start: from?.start ?? "",
    end: from?.end ?? "",
    breakMinutes: String(from?.breakMinutes ?? 0),
    colour: from?.colour ?? "slate",
    label: from?.label ?? "",
    note: target.shift?.note ?? "",
  };
}

/** What saveShift reads: the shift type's id with the times as shown, the overnight rule from them. */
export function shiftInputOf(target: ShiftTarget, form: ShiftForm): ShiftInput {
  return {
    id: target.shift?.id ?? null,
    employeeId: target.employeeId,
    date: target.date,
    templateId: form.templateId === NO_TEMPLATE ? null : form.templateId,
    start: form.start,
    end: form.end,
    breakMinutes: Number(form.breakMinutes.trim() || "0"),
    overnight: form.end <= form.start,
    colour: form.colour,
    label: form.label.trim(),
    note: form.note,
  };
}

export function ShiftDialog({ target, templates, onClose }: { target: ShiftTarget; templates: readonly ShiftTemplate[]; onClose: () => void }) {
  const format = usePeopleFormat();
  const canRemove = useMethodsAllowed("removeShift");
  const [removing, setRemoving] = useState(false);
  const offered = templates.filter((template) => !template.archived || template.id === target.shift?.templateId);
  const templateItems = [{ value: NO_TEMPLATE, label: WORDS.noTemplate }, ...offered.map((template) => ({ value: template.id, label: `${template.name} · ${template.start}–${template.end}` }))];
  const form = useAppForm({
    defaultValues: formOf(target, target.shift ? undefined : offered.find((template) => !template.archived)),
    validators: {
      onSubmit: ({ value }: { value: ShiftForm }) => {
        const fields: Record<string, string> = {};
        if (!TIME.test(value.start)) fields.start = WORDS.timesNeeded;
        if (!TIME.test(value.end)) fields.end = WORDS.timesNeeded;
        if (!/^\d{1,4}$/.test(value.breakMinutes.trim() || "0")) fields.breakMinutes = WORDS.breakNeeded;
        return Object.keys(fields).length > 0 ? { fields } : undefined;
      },
    },
    onSubmit: async ({ value, formApi }) => {
      let saved: ShiftSaved;
      try {
        saved = (await db.saveShift(shiftInputOf(target, value))) as ShiftSaved;
      } catch (error) {
        showRefusal(formApi, error, () => null);
        return;
      }
      toast.success(WORDS.shiftSaved);
      for (const warning of saved.warnings) toast.warning(warning.text);
      void invalidateBooks();
      onClose();
    },
  });
  const chooseTemplate = (id: string) => {
    const template = templates.find((row) => row.id === id);
    if (!template) return;
    form.setFieldValue("start", template.start);
    form.setFieldValue("end", template.end);
    form.setFieldValue("breakMinutes", String(template.breakMinutes));
    form.setFieldValue("colour", template.colour);
    form.setFieldValue("label", template.label);
  };
  return (
    <form.AppForm>
      <AppFormDialog title={target.shift ? WORDS.editTitle : WORDS.planTitle} submitLabel={WORDS.saveShift} pendingLabel={WORDS.savingShift} onClose={onClose}>
        <p className="text-sm font-medium">
          {target.name} · {format.day(target.date)}
        </p>
        <form.AppField name="templateId" listeners={{ onChange: ({ value }) => chooseTemplate(value) }}>
          {(field) => <field.SelectField label={WORDS.template} options={templateItems} />}
        </form.AppField>
        <div className="grid grid-cols-2 gap-3">
          <form.AppField name="start">{(field) => <field.TextField label={WORDS.start} type="time" />}</form.AppField>
          <form.AppField name="end">{(field) => <field.TextField label={WORDS.end} type="time" />}</form.AppField>
        </div>
        <form.Subscribe selector={(state) => TIME.test(state.values.start) && TIME.test(state.values.end) && state.values.end <= state.values.start}>
          {(overnight) => overnight && <p className="text-sm text-muted-foreground">{WORDS.overnight}</p>}
        </form.Subscribe>
        <div className="grid grid-cols-2 gap-3">
          <form.AppField name="breakMinutes">{(field) => <field.TextField label={WORDS.breakMinutes} inputMode="numeric" />}</form.AppField>
          <form.AppField name="label">{(field) => <field.TextField label={WORDS.label} maxLength={6} optional />}</form.AppField>
        </div>
        <form.AppField name="colour">{(field) => <field.SelectField label={WORDS.colour} options={COLOURS} />}</form.AppField>
        <form.AppField name="note">{(field) => <field.TextareaField label={WORDS.note} maxLength={500} optional />}</form.AppField>
        {target.shift && canRemove && (
          <Button variant="ghost" className="w-fit text-destructive" onClick={() => setRemoving(true)}>
            {WORDS.removeShift}
          </Button>
        )}
      </AppFormDialog>
      {target.shift && (
        <NoteDialog
          open={removing}
          onOpenChange={setRemoving}
          method="removeShift"
          title={WORDS.removeTitle}
          description={WORDS.removeHint}
          label={WORDS.removeNote}
          noteOptional
          confirmLabel={WORDS.removeShift}
          cancelLabel={WORDS.keep}
          destructive
          onConfirm={async (note) => {
            await attempt(() => db.removeShift({ id: target.shift!.id, note }));
            toast.success(WORDS.shiftRemoved);
            void invalidateBooks();
            onClose();
          }}
        />
      )}
    </form.AppForm>
  );
}
