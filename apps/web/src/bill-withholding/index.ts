// The withholding parts a bill form and the withholding screen share: the codes and
// settings, the elections editor with its preview, and the amount input.
export * from "./codes";
export * from "./bill-withholding";
export { BillWithholdingEditor, WithholdingPreviewList, type BillWithholdingEditorProps } from "./bill-withholding-editor";
export { AmountInput, useAmountProblems, type AmountInputProps } from "./amount-input";
