// The save of a dialog: while it runs the dialog shows it saving; a refusal stays in
// the dialog, worded by `word` (the engine's validation sentence by default); a save
// that went in is told, marks the books' reads stale and closes the dialog.
import { useState } from "react";
import { invalidateBooks } from "@/engine/query-client";
import { formMessage } from "@/notify/errors";
import { toast } from "@/notify/notify";

export function useDialogSave(onClose: () => void, word: (error: unknown) => string = formMessage) {
  const [saving, setSaving] = useState(false);
  const [refusal, setRefusal] = useState<string | null>(null);
  /** `write` answers what the toast says. */
  const save = async (write: () => Promise<string>) => {
    setSaving(true);
    setRefusal(null);
    try {
      toast.success(await write());
      void invalidateBooks();
      onClose();
    } catch (error) {
      setRefusal(word(error));
    } finally {
      setSaving(false);
    }
  };
  return { saving, refusal, save };
}
