// The stock dialogs use the kit's labelled rows, and save with the stock words.
export { DateRow, SelectRow, SwitchRow, TextRow } from "@/kit";
export { StockDialog } from "@/stock-common/stock-dialog";
