// The component kit every screen is built from: formatting, forms, the data grid,
// overlays, pickers, exports and the presentational parts.
export * from "./format";
export * from "./field-money";
export * from "./day-format";
export * from "./money-input";
export * from "./amount";
export * from "./cn";
export * from "./use-min-width";
export * from "./counted";

export * from "./form/form";
export * from "./form/layout";
export { errorMessages } from "./form/errors";
export { fieldNamedIn, type LabelledField } from "./form/refusal-field";
export type { BaseFieldProps } from "./form/field-shell";
export * from "./form/plain-rows";
export * from "./form/app-form-dialog";
export { firstUnsavedForm, unsavedAsksOnClosing, unsavedForms, useAnyUnsavedForm, useUnsavedForm, type UnsavedFormOptions } from "./form/unsaved-forms";
export { useReadDefault } from "./form/read-default";

export * from "./grid/columns";
export * from "./grid/data-grid";
export * from "./grid/grid-card";
export * from "./paged";

export * from "./overlays/dialog";
export * from "./overlays/confirm";
export * from "./overlays/asked";
export * from "./overlays/note-dialog";
export * from "./overlays/form-dialog";
export * from "./overlays/csv-import-dialog";
export * from "./overlays/menu";
export * from "./overlays/tooltip";
export * from "./overlays/gate";
export * from "./overlays/typed-ahead";

export * from "./pickers/search";
export * from "./pickers/combobox-picker";
export * from "./pickers/date-picker";
export * from "./pickers/far-ahead";
export * from "./pickers/period";
export * from "./pickers/period-picker";
export * from "./pickers/select";
export * from "./pickers/toggle-group";

export * from "./export/document";
export * from "./export/cells";
export * from "./export/csv-records";
export * from "./export/run-export";
export * from "./export/export-menu";
export * from "./export/export-dialog";
export * from "./export/export-settings";
export * from "./export/print";
export { renderTablesPdf } from "./export/pdf-tables";
export { PdfWriter, A4, measure, wrap, truncate, toCodePage, type PdfFont } from "./export/pdf-writer";
export { PaperPage } from "./export/paper-page";
export { writeWorkbook, sheetNames } from "./export/xlsx";

export * from "./ui/button";
export * from "./ui/badge";
export * from "./ui/card";
export * from "./ui/alert";
export * from "./ui/loading";
export * from "./ui/busy-note";
export * from "./ui/file-drop-zone";
export * from "./ui/stats";
export * from "./ui/step-bar";
export * from "./ui/copy-field";
export * from "./ui/receipt-qr";
export { qrModules } from "./ui/qr-code";
export * from "./ui/cloud-status-chip";
export * from "./ui/controls";
export * from "./pickers/dimensions";
export * from "./pickers/dimension-picker";
export * from "./pickers/dimension-split";
export * from "./pickers/dimension-split-table";
