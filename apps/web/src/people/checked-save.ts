// The save of a dialog that checks its own draft first: the checks show beside their
// fields once a save was tried, and the engine is asked only when they pass.
import { useState } from "react";
import { useDialogSave } from "@/kit/form/dialog-save";

export function useCheckedSave<T>(draft: T, check: (draft: T) => Record<string, string>, onClose: () => void) {
  const [tried, setTried] = useState(false);
  const dialog = useDialogSave(onClose);
  const errors = tried ? check(draft) : {};
  const save = async (write: () => Promise<string>) => {
    setTried(true);
    if (Object.keys(check(draft)).length === 0) await dialog.save(write);
  };
  return { ...dialog, errors, save };
}
