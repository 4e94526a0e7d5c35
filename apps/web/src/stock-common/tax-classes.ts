// The VAT an item may carry, as the stock dialogs offer it: the book's rated classes
// of the day (from the core's tables), zero-rated, exempt and no VAT, and the class a
// new item takes when none is chosen.
import { rateLabel, vatSettings } from "@/books/record/vat";

export type ItemTaxClass = "standard" | "reduced" | "zero_rated" | "exempt" | "non_vat";

export interface StockVat {
  /** VAT registered and the pack has a standard rate above zero on the day. */
  registered: boolean;
  standardBps: number;
  reducedBps: number | null;
}

export interface TaxClassChoice {
  value: ItemTaxClass;
  label: string;
}

export function stockVat(packId: string | null, vatRegistered: boolean, today: string): StockVat {
  const settings = vatSettings({ packId: packId ?? "", vatRegistered, today });
  const standard = settings.classes.find((option) => option.value === "standard");
  const reduced = settings.classes.find((option) => option.value === "reduced");
  if (!settings.registered || !standard) return { registered: false, standardBps: 0, reducedBps: null };
  return { registered: true, standardBps: standard.rateBps, reducedBps: reduced && reduced.rateBps > 0 ? reduced.rateBps : null };
}

export function taxClassChoices(vat: StockVat): TaxClassChoice[] {
  const choices: TaxClassChoice[] = [];
  if (vat.standardBps > 0) choices.push({ value: "standard", label: rateLabel(vat.standardBps) });
  if (vat.reducedBps) choices.push({ value: "reduced", label: rateLabel(vat.reducedBps) });
  choices.push({ value: "zero_rated", label: "Zero-rated" }, { value: "exempt", label: "Exempt" }, { value: "non_vat", label: "No VAT" });
  return choices;
}

export function defaultTaxClass(vat: StockVat): ItemTaxClass {
  return vat.registered ? "standard" : "non_vat";
}

export function taxClassLabel(vat: StockVat, taxClass: string): string {
  return taxClassChoices(vat).find((choice) => choice.value === taxClass)?.label ?? taxClass;
}
