// What sales and purchases share of the book's contacts: the record and its list, the
// customer or supplier picker with its quick add, and the contact form.
export * from "./contacts";
export { ContactDialog, type ContactDialogProps } from "./contact-dialog";
export { ContactField, ContactPicker, type ContactFieldProps, type ContactPickerProps } from "./contact-picker";
export { clearRefusal, showRefusal } from "./refusals";
export { useTaxIdLabel } from "./tax-id-label";
