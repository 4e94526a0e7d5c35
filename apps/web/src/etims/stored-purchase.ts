// A purchase KRA's eTIMS reported for the book, as the books keep it: what the tax
// screen decides on and what bill capture looks a bill up in.
export interface StoredKraPurchase {
  id: string;
  supplierName: string | null;
  supplierPin: string | null;
  invoiceNumber: string | null;
  date: string | null;
  total: number | null;
  tax: number | null;
}
