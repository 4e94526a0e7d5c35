// The save of an asset dialog: its checks shown once a save was tried and following every
// change after; a save that passes them runs its write, says what it did, marks the books'
// reads stale and closes the dialog; a refusal stays in the dialog in the engine's words.
import { useState } from "react";
import { useDialogSave } from "@/kit/form/dialog-save";
import { engineSentence } from "@/notify/engine-sentence";

export function useCheckedSave(check: () => Record<string, string>, onClose: () => void) {
  const [tried, setTried] = useState(false);
  const dialog = useDialogSave(onClose, engineSentence);
  /** `write` answers what the toast says. */
  const save = async (write: () => Promise<string>) => {
    setTried(true);
    if (Object.keys(check()).length === 0) await dialog.save(write);
  };
  return { errors: tried ? check() : {}, saving: dialog.saving, refusal: dialog.refusal, save };
}
