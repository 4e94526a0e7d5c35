// Switching an extension on from its row: asked without a note first; when the engine
// answers that a sole owner must add one, a dialog asks for it and sends it.
import { useState, type ReactNode } from "react";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { isNoteRequired } from "@/ext-common/errors";
import { engineSentence } from "@/notify/engine-sentence";
import type { ExtSummary } from "@/ext-common/summary";
import { EXT_TEXTS } from "@/ext-common/words";
import { NoteDialog } from "@/kit";
import { toast } from "@/notify/notify";
import { switchedOnText } from "./page-rules";

export async function setEnabled(id: string, on: boolean, note: string | null): Promise<ExtSummary> {
  const reply = (await db.extSetEnabled(id, on, note)) as ExtSummary;
  await invalidateBooks();
  return reply;
}

export function useSwitchOn(): { switchOn: (summary: ExtSummary) => Promise<void>; dialog: ReactNode } {
  const [asking, setAsking] = useState<ExtSummary | null>(null);
  const switchOn = async (summary: ExtSummary) => {
    try {
      toast.success(switchedOnText(await setEnabled(summary.id, true, null)));
    } catch (error) {
      if (isNoteRequired(error)) setAsking(summary);
      else toast.error(engineSentence(error));
    }
  };
  const confirm = async (note: string) => {
    if (!asking) return;
    try {
      toast.success(switchedOnText(await setEnabled(asking.id, true, note)));
      setAsking(null);
    } catch (error) {
      toast.error(engineSentence(error));
      throw error;
    }
  };
  const dialog = asking && (
    <NoteDialog
      open
      onOpenChange={(open) => !open && setAsking(null)}
      method="extSetEnabled"
      title={EXT_TEXTS.switchOn}
      description={EXT_TEXTS.soleOwner}
      label={EXT_TEXTS.noteLabel}
      placeholder={EXT_TEXTS.notePlaceholder}
      confirmLabel={EXT_TEXTS.switchOn}
      onConfirm={confirm}
    />
  );
  return { switchOn, dialog };
}
