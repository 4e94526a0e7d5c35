// The books' parts other screens open: the record form, the month-end close card, the
// lock, reopen and opening balance dialogs, the closed periods card, and the categories
// model, receipt preparation and undo of an entry the money screens share, and the book's clock.
export { RecordMoneyDialog, preloadRecordMoney, useRecordMoneyPreload } from "./record/lazy-record-money";
export type { RecordMoneyDialogProps } from "./record/record-money-dialog";
export { MonthEndCloseCard, ClosedPeriodsCard } from "./close/close-cards";
export { LockDialog, ReopenDialog, type LockDialogProps, type ReopenDialogProps } from "./close/lock-dialogs";
export { OpeningBalancesDialog, type OpeningBalancesDialogProps, type OpeningBalancesOffer } from "./close/opening-balances-dialog";
export * from "./record/categories";
export * from "./record/receipt";
export * from "./record/undo-entry";
export { defaultVatOn, sentVat, vatSettings, type SentVat, type TaxClass, type VatSettings } from "./record/vat";
export {
  BOOK_ZONE_META,
  bookToday,
  businessProfileQuery,
  companyQuery,
  metaQuery,
  useBookToday,
  type BusinessProfile,
  type Company,
} from "./book-reads";
export { bookClock, type BookClock } from "./book-clock";
export { BooksDialogsHost, type BooksOpeners, type RegisterOpener } from "./dialogs-host";
