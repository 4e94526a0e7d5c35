// Editing a checklist: its kind, name and items (a title, who it is for, days after
// the start). A checklist never used is changed in place; a used one is saved as its
// next version, and the used one is archived by the engine.
import { useEffect, useRef, useState } from "react";
import { Alert, AlertDescription, Button, FieldRow, FieldSeparator, PlainFormDialog, RefusalAlert, SelectRow, TextRow } from "@/kit";
import { CloseIcon } from "@/kit/icons";
import { db } from "@/engine/client";
import { checkDraft, draftOf, emptyItem, MOST_ITEMS, saveLabel, templateInput, type ItemDraft } from "./checklist-rules";
import type { AssigneeKind, ChecklistKind, ChecklistTemplate } from "./checklist-types";
import { CHECKLIST_WORDS as W } from "./checklist-words";
import { useDialogSave } from "@/kit/form/dialog-save";

const KINDS = (["onboarding", "offboarding"] as const).map((value) => ({ value, label: W.kinds[value] }));
const ASSIGNEES = (Object.keys(W.assignees) as AssigneeKind[]).map((value) => ({ value, label: W.assignees[value] }));

export function TemplateDialog({ template, onClose }: { template?: ChecklistTemplate; onClose: () => void }) {
  const [draft, setDraft] = useState(() => draftOf(template));
  const [tried, setTried] = useState(false);
  const { saving, refusal, save: run } = useDialogSave(onClose);
  const errors = tried ? checkDraft(draft) : {};
  // A long checklist is saved from the bottom, so the refusal shows there, in view.
  const refusalAt = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (refusal) refusalAt.current?.scrollIntoView?.({ block: "nearest" });
  }, [refusal]);
  const setItem = (index: number, change: Partial<ItemDraft>) =>
    setDraft({ ...draft, items: draft.items.map((item, at) => (at === index ? { ...item, ...change } : item)) });

  const save = async () => {
    setTried(true);
    if (Object.keys(checkDraft(draft)).length > 0) return;
    await run(async () => {
      const saved = (await db.saveChecklistTemplate(templateInput(draft))) as ChecklistTemplate;
      return saved.version > draft.version ? W.savedVersion(saved.version) : W.saved;
    });
  };

  return (
    <PlainFormDialog title={template ? W.editTitle(template.name) : W.newTitle} submitLabel={saveLabel(draft)} savingLabel={W.saving} saving={saving} refusal={null} onSave={() => void save()} onClose={onClose}>
      {draft.used && (
        <Alert variant="info">
          <AlertDescription>{W.usedHint}</AlertDescription>
        </Alert>
      )}
      <FieldRow>
        <SelectRow label={W.kind} value={draft.kind} items={KINDS} onChange={(kind) => setDraft({ ...draft, kind: kind as ChecklistKind })} />
        <TextRow label={W.name} value={draft.name} maxLength={120} error={errors.name} onChange={(name) => setDraft({ ...draft, name })} />
      </FieldRow>
      <FieldSeparator>{W.items}</FieldSeparator>
      <p className="text-sm text-muted-foreground">{W.dueDaysHint}</p>
      {errors.items && <p className="text-sm text-destructive">{errors.items}</p>}
      <ol className="flex flex-col gap-3">
        {draft.items.map((item, index) => (
          <li key={index} className="flex flex-col gap-2 rounded-md border p-3" aria-label={W.itemTitle(index + 1)}>
            <div className="flex items-start gap-2">
              <div className="flex-1">
                <TextRow label={W.itemTitle(index + 1)} value={item.title} maxLength={200} error={errors[`items.${index}.title`]} onChange={(title) => setItem(index, { title })} />
              </div>
              <Button variant="ghost" size="icon-sm" className="mt-6" aria-label={W.removeItem(index + 1)} disabled={draft.items.length === 1} onClick={() => setDraft({ ...draft, items: draft.items.filter((_, at) => at !== index) })}>
                <CloseIcon />
              </Button>
            </div>
            <div className="grid grid-cols-1 gap-3 sm:grid-cols-3">
              <SelectRow label={W.forWhom} value={item.kind} items={ASSIGNEES} onChange={(kind) => setItem(index, { kind: kind as AssigneeKind })} />
              {(item.kind === "role" || item.kind === "person") && (
                <TextRow label={W.whoId[item.kind]} value={item.who} maxLength={128} error={errors[`items.${index}.who`]} onChange={(who) => setItem(index, { who })} />
              )}
              <TextRow label={W.dueDays} inputMode="numeric" value={item.dueDays} maxLength={4} error={errors[`items.${index}.dueDays`]} onChange={(dueDays) => setItem(index, { dueDays })} />
            </div>
          </li>
        ))}
      </ol>
      <Button variant="outline" size="sm" className="self-start" disabled={draft.items.length >= MOST_ITEMS} onClick={() => setDraft({ ...draft, items: [...draft.items, emptyItem()] })}>
        {W.addItem}
      </Button>
      <div ref={refusalAt}>
        <RefusalAlert refusal={refusal} />
      </div>
    </PlainFormDialog>
  );
}
