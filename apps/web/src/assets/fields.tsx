// The asset dialogs use the kit's labelled rows; their dialog is the kit's refusal dialog.
export { DateRow, NoteRow, SelectRow, SwitchRow, TextRow, PlainFormDialog as AssetDialog } from "@/kit";
