// The stock dialogs use the kit's labelled rows, and save with the stock words.
import type { ReactNode } from "react";
import { PlainFormDialog } from "@/kit";
import { DIALOG_WORDS } from "@/stock-common/stock-words";

export { DateRow, SelectRow, SwitchRow, TextRow } from "@/kit";

/** A stock dialog: its form saved by Enter or the button, the engine's refusal above its fields. */
export function StockDialog(props: { title: string; saving: boolean; refusal: string | null; onSave: () => void; onClose: () => void; children: ReactNode }) {
  return <PlainFormDialog {...props} submitLabel={DIALOG_WORDS.save} savingLabel={DIALOG_WORDS.saving} />;
}
