// The shift types planners pick from: a name, a start and an end, an unpaid break, a
// colour and a short label for the grid. Archived ones stay on the shifts planned from
// them and are no longer offered.
import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { AppFormDialog, Badge, Button, Card, CardContent, EmptyState, GatedConfirmDialog, RetryAlert, Skeleton, useAppForm, useMethodsAllowed } from "@/kit";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { toast } from "@/notify/notify";
import { showRefusal } from "@/parties/refusals";
import { attempt } from "../people-write";
import { ShiftChip } from "./rota-grid";
import { shiftTemplatesQuery } from "./shift-reads";
import { minutesAsHours } from "./shift-rules";
import { SHIFT_COLOURS, type ShiftColour, type ShiftTemplate, type ShiftTemplateInput } from "./shift-types";
import { SHIFT_WORDS as WORDS } from "./shift-words";

const TIME = /^([01]\d|2[0-3]):[0-5]\d$/;
const COLOURS = SHIFT_COLOURS.map((value) => ({ value, label: WORDS.colours[value] }));

interface TemplateForm {
  name: string;
  start: string;
  end: string;
  breakMinutes: string;
  colour: ShiftColour;
  label: string;
}

function TemplateDialog({ template, onClose }: { template: ShiftTemplate | null; onClose: () => void }) {
  const form = useAppForm({
    defaultValues: {
      name: template?.name ?? "",
      start: template?.start ?? "08:00",
      end: template?.end ?? "17:00",
      breakMinutes: String(template?.breakMinutes ?? 60),
      colour: template?.colour ?? "blue",
      label: template?.label ?? "",
    } as TemplateForm,
    validators: {
      onSubmit: ({ value }: { value: TemplateForm }) => {
        const fields: Record<string, string> = {};
        if (!value.name.trim()) fields.name = WORDS.nameNeeded;
        if (!TIME.test(value.start)) fields.start = WORDS.timesNeeded;
        if (!TIME.test(value.end)) fields.end = WORDS.timesNeeded;
        if (!/^\d{1,4}$/.test(value.breakMinutes.trim() || "0")) fields.breakMinutes = WORDS.breakNeeded;
        return Object.keys(fields).length > 0 ? { fields } : undefined;
      },
    },
    onSubmit: async ({ value, formApi }) => {
      const input: ShiftTemplateInput = {
        id: template?.id ?? null,
        name: value.name.trim(),
        start: value.start,
        end: value.end,
        breakMinutes: Number(value.breakMinutes.trim() || "0"),
        overnight: value.end <= value.start,
        colour: value.colour,
        label: value.label.trim(),
        branchId: template?.branchId ?? null,
      };
      try {
        await db.saveShiftTemplate(input);
      } catch (error) {
        showRefusal(formApi, error, () => null);
        return;
      }
      toast.success(WORDS.templateSaved(input.name));
      void invalidateBooks();
      onClose();
    },
  });
  return (
    <form.AppForm>
      <AppFormDialog title={WORDS.templateTitle} submitLabel={WORDS.saveTemplate} pendingLabel={WORDS.savingShift} onClose={onClose}>
        <form.AppField name="name">{(field) => <field.TextField label={WORDS.name} maxLength={60} placeholder="Morning" />}</form.AppField>
        <div className="grid grid-cols-2 gap-3">
          <form.AppField name="start">{(field) => <field.TextField label={WORDS.start} type="time" />}</form.AppField>
          <form.AppField name="end">{(field) => <field.TextField label={WORDS.end} type="time" />}</form.AppField>
        </div>
        <div className="grid grid-cols-2 gap-3">
          <form.AppField name="breakMinutes">{(field) => <field.TextField label={WORDS.breakMinutes} inputMode="numeric" />}</form.AppField>
          <form.AppField name="label">{(field) => <field.TextField label={WORDS.label} maxLength={6} optional />}</form.AppField>
        </div>
        <form.AppField name="colour">{(field) => <field.SelectField label={WORDS.colour} options={COLOURS} />}</form.AppField>
      </AppFormDialog>
    </form.AppForm>
  );
}

export function TemplatesTab() {
  const templates = useQuery(shiftTemplatesQuery);
  const canSave = useMethodsAllowed("saveShiftTemplate");
  const canArchive = useMethodsAllowed("archiveShiftTemplate");
  const [editing, setEditing] = useState<ShiftTemplate | "new" | null>(null);
  const [archiving, setArchiving] = useState<ShiftTemplate | null>(null);

  let body;
  if (templates.isPending) body = <Skeleton className="h-40" />;
  else if (templates.isError) body = <RetryAlert title={WORDS.templatesFailed} onRetry={() => void templates.refetch()} error={templates.error} />;
  else if (templates.data.length === 0) body = <EmptyState size="sm" title={WORDS.noTemplates} description={WORDS.noTemplatesHint} />;
  else
    body = (
      <ul className="flex flex-col divide-y" aria-label={WORDS.tabs.templates}>
        {templates.data.map((template) => (
          <li key={template.id} className="flex flex-wrap items-center justify-between gap-2 py-2" data-slot="shift-template" aria-label={template.name}>
            <span className="flex min-w-0 items-center gap-3">
              <span className="w-28">
                <ShiftChip shift={template} />
              </span>
              <span className="flex flex-col">
                <span className="font-medium">{template.name}</span>
                <span className="text-sm text-muted-foreground">{WORDS.paid(minutesAsHours(template.paidMinutes))}</span>
              </span>
              {template.archived && <Badge variant="secondary">{WORDS.archived}</Badge>}
            </span>
            <span className="flex gap-2">
              {canSave && (
                <Button size="sm" variant="outline" onClick={() => setEditing(template)}>
                  {WORDS.edit}
                </Button>
              )}
              {canArchive && !template.archived && (
                <Button size="sm" variant="ghost" onClick={() => setArchiving(template)}>
                  {WORDS.archive}
                </Button>
              )}
            </span>
          </li>
        ))}
      </ul>
    );

  return (
    <Card>
      <CardContent className="flex flex-col gap-4">
        {canSave && (
          <div className="flex justify-end">
            <Button onClick={() => setEditing("new")}>{WORDS.addTemplate}</Button>
          </div>
        )}
        {body}
      </CardContent>
      {editing && <TemplateDialog template={editing === "new" ? null : editing} onClose={() => setEditing(null)} />}
      <GatedConfirmDialog
        open={archiving !== null}
        onOpenChange={(open) => !open && setArchiving(null)}
        method="archiveShiftTemplate"
        title={WORDS.archiveTitle(archiving?.name ?? "")}
        description={WORDS.archiveHint}
        confirmLabel={WORDS.archive}
        onConfirm={async () => {
          if (!archiving) return;
          await attempt(() => db.archiveShiftTemplate({ id: archiving.id, note: "" }));
          toast.success(WORDS.templateArchived(archiving.name));
          void invalidateBooks();
        }}
      />
    </Card>
  );
}
