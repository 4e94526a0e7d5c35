// The words of the stock screens, in one table: the stock page and its sheets,
// the item and movement dialogs, transfers and locations, imports and the till's
// scanning. Words that take a number or a name are functions.

export const PAGE_WORDS = {
  title: "Stock",
} as const;

export const DIALOG_WORDS = {
  quantityHint: "Enter a number like 12 or 2.5",
} as const;

export const TRANSFER_WORDS = {
  title: "Transfers",
} as const;

export const LOCATION_WORDS = {
  title: "Locations",
  inTransit: "In transit",
  unknown: "Unknown location",
  allLocations: "All locations",
  choose: "Choose a location",
  documentLabel: "Location",
  documentHint: "Where the goods are.",
  issuedHint: "Where the goods are issued from and returned to.",
  receivedHint: "Where received goods go.",
  defaultPlaceholder: (name: string) => `Default: ${name}`,
} as const;

export const IMPORT_WORDS = {
  title: "Import items",
} as const;

export const TILL_WORDS = {
  scanTitle: "Scan a barcode",
} as const;
