// What the purchases part plugs into the page at start: the receipt reader the record
// form fills itself in from. The reader's transport loads when first used.
import { setReceiptReader } from "@/books/record/receipt-reading";

export function installReceiptServices(): void {
  setReceiptReader(async (image) => (await import("./capture/bill-reader")).readReceiptPhoto(image));
}
