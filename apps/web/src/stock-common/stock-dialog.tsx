// The stock dialogs: the kit's plain form dialog, saved with the stock words.
import type { ReactNode } from "react";
import { PlainFormDialog } from "@/kit";
import { DIALOG_WORDS } from "./stock-words";

/** A stock dialog: its form saved by Enter or the button, the engine's refusal above its fields. */
export function StockDialog(props: { title: string; saving: boolean; refusal: string | null; onSave: () => void; onClose: () => void; children: ReactNode }) {
  return <PlainFormDialog {...props} submitLabel={DIALOG_WORDS.save} savingLabel={DIALOG_WORDS.saving} />;
}
