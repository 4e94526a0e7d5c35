// The save of an asset dialog: its checks shown once a save was tried and following every
// change after; a save that passes them runs its write, says what it did, marks the books'
// reads stale and closes the dialog; a refusal stays in the dialog in the engine's words.
import { useState } from "react";
import { invalidateBooks } from "@/engine/query-client";
import { engineSentence } from "@/notify/engine-sentence";
import { toast } from "@/notify/notify";

export function useCheckedSave(check: () => Record<string, string>, onClose: () => void) {
  const [tried, setTried] = useState(false);
  const [saving, setSaving] = useState(false);
  const [refusal, setRefusal] = useState<string | null>(null);
  /** `write` answers what the toast says. */
  const save = async (write: () => Promise<string>) => {
    setTried(true);
    if (Object.keys(check()).length > 0) return;
    setSaving(true);
    setRefusal(null);
    try {
      toast.success(await write());
      void invalidateBooks();
      onClose();
    } catch (error) {
      setRefusal(engineSentence(error));
    } finally {
      setSaving(false);
    }
  };
  return { errors: tried ? check() : {}, saving, refusal, save };
}
