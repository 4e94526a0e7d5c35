// Starting a checklist for one person: any current template; a checklist already
// started for them gives back the tasks it made, as they stand.
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useState } from "react";
import { PlainFormDialog, SelectRow } from "@/kit";
import { db } from "@/engine/client";
import { formMessage } from "@/notify/errors";
import { templatesQuery } from "./checklist-reads";
import { currentTemplates } from "./checklist-rules";
import type { HrTask } from "./checklist-types";
import { CHECKLIST_WORDS as W } from "./checklist-words";
import { useDialogSave } from "@/kit/form/dialog-save";

export function StartChecklistDialog({ employeeId, onClose }: { employeeId: string; onClose: () => void }) {
  const client = useQueryClient();
  const templates = currentTemplates(useQuery(templatesQuery).data ?? []);
  const [chosen, setChosen] = useState("");
  const { saving, refusal, save: run } = useDialogSave(onClose);
  const templateId = chosen || templates[0]?.id || "";
  const [unread, setUnread] = useState<string | null>(null);

  // A start asked for before the checklists have loaded waits for them and takes the
  // first, as the choice shows once they are in.
  const save = async () => {
    setUnread(null);
    let id = templateId;
    try {
      id ||= currentTemplates(await client.ensureQueryData(templatesQuery))[0]?.id ?? "";
    } catch (error) {
      return setUnread(formMessage(error));
    }
    if (!id) return setUnread(W.noChecklists);
    await run(async () => W.started(((await db.startChecklist({ employeeId, templateId: id })) as HrTask[]).length));
  };

  return (
    <PlainFormDialog title={W.startChecklist} submitLabel={W.startChecklist} savingLabel={W.starting} saving={saving} refusal={refusal ?? unread} onSave={() => void save()} onClose={onClose}>
      <SelectRow
        label={W.chooseChecklist}
        hint={W.startHint}
        value={templateId}
        onChange={setChosen}
        items={templates.map((template) => ({ value: template.id ?? "", label: `${template.name} · ${W.kinds[template.kind]}`, group: W.kinds[template.kind] }))}
      />
    </PlainFormDialog>
  );
}
