// The save of a checklist dialog: while it runs the dialog shows it saving; a refusal
// stays in the dialog in the engine's words; a save that went in is told, marks the
// books' reads stale and closes the dialog.
import { useState } from "react";
import { invalidateBooks } from "@/engine/query-client";
import { formMessage } from "@/notify/errors";
import { toast } from "@/notify/notify";

export function useDialogSave(onClose: () => void) {
  const [saving, setSaving] = useState(false);
  const [refusal, setRefusal] = useState<string | null>(null);
  const save = async (write: () => Promise<string>) => {
    setSaving(true);
    setRefusal(null);
    try {
      toast.success(await write());
      void invalidateBooks();
      onClose();
    } catch (error) {
      setRefusal(formMessage(error));
    } finally {
      setSaving(false);
    }
  };
  return { saving, refusal, save };
}
