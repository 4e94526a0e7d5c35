// The rules of the item mapping list and dialog: the Kenyan pack's kinds of item with
// what each presets, the tax types offered, the line each item shows, the search of
// KRA's item classes, the items proposed from the invoices, and saving a mapping,
// then registering it with KRA, which may fail without losing the mapping.
import type { EtimsClient, EtimsCodes, EtimsItemClass, EtimsItemKind, EtimsTaxType } from "@/etims/client";

import { itemKey, type ItemMapping } from "@/etims/items";

export { itemKey, type ItemMapping };

/** A row of the list: a kept mapping, or one proposed and not saved yet. */
export interface ItemRow {
  mapping: ItemMapping;
  saved: boolean;
}

export interface ItemCategory {
  id: string;
  label: string;
  examples: string;
  kind: EtimsItemKind;
  packagingUnit: string;
  quantityUnit: string;
  taxType: EtimsTaxType;
  /** Words that find its classes on KRA's list and the items it holds. */
  terms: string[];
}

export const OTHER_CATEGORY = "other";

export const ITEM_CATEGORIES: readonly ItemCategory[] = [
  { id: "food", label: "Food and groceries", examples: "Sugar, flour, rice, vegetables", kind: "goods", packagingUnit: "NT", quantityUnit: "KG", taxType: "B", terms: ["food", "sugar", "flour", "rice", "maize", "bread", "milk", "vegetable", "fruit", "meat", "oil", "unga"] },
  { id: "drinks", label: "Drinks", examples: "Soda, juice, water, beer", kind: "goods", packagingUnit: "BT", quantityUnit: "U", taxType: "B", terms: ["drink", "beverage", "soda", "juice", "water", "beer", "wine", "spirit"] },
  { id: "household", label: "Household and cleaning goods", examples: "Soap, detergent, tissue", kind: "goods", packagingUnit: "NT", quantityUnit: "U", taxType: "B", terms: ["soap", "detergent", "cleaning", "tissue", "household", "bleach"] },
  { id: "beauty-products", label: "Beauty products", examples: "Lotion, hair products, make-up", kind: "goods", packagingUnit: "NT", quantityUnit: "U", taxType: "B", terms: ["lotion", "cosmetic", "shampoo", "perfume", "cream", "make"] },
  { id: "clothing", label: "Clothes and shoes", examples: "Shirts, dresses, shoes", kind: "goods", packagingUnit: "NT", quantityUnit: "U", taxType: "B", terms: ["clothing", "shirt", "dress", "trouser", "shoe", "apparel", "garment"] },
  { id: "hardware", label: "Hardware and building materials", examples: "Cement, nails, paint, iron sheets", kind: "goods", packagingUnit: "NT", quantityUnit: "U", taxType: "B", terms: ["cement", "nail", "paint", "iron", "timber", "hardware", "building", "steel"] },
  { id: "beauty-services", label: "Hair and beauty services", examples: "Hair cuts, braiding, manicure", kind: "service", packagingUnit: "NT", quantityUnit: "U", taxType: "B", terms: ["haircut", "hairdressing", "braid", "salon", "barber", "manicure", "beauty"] },
  { id: "repairs", label: "Repairs and building work", examples: "Plumbing, wiring, car repairs", kind: "service", packagingUnit: "NT", quantityUnit: "U", taxType: "B", terms: ["repair", "maintenance", "construction", "plumbing", "electrical"] },
  { id: "services", label: "Business services", examples: "Consulting, design, bookkeeping", kind: "service", packagingUnit: "NT", quantityUnit: "U", taxType: "B", terms: ["consulting", "service", "professional", "accounting", "design", "advertising"] },
  { id: "transport", label: "Transport and delivery", examples: "Delivery, courier, hire", kind: "service", packagingUnit: "NT", quantityUnit: "U", taxType: "B", terms: ["transport", "delivery", "courier", "freight", "logistics"] },
  { id: "rent-residential", label: "Rent for homes and land", examples: "House rent, land lease", kind: "service", packagingUnit: "NT", quantityUnit: "U", taxType: "A", terms: ["residential", "rent", "lease", "housing"] },
  { id: "rent-commercial", label: "Rent for shops and offices", examples: "Shop rent, office space", kind: "service", packagingUnit: "NT", quantityUnit: "U", taxType: "B", terms: ["commercial", "rent", "lease", "office"] },
];

export const OTHER_LABEL = "Something else";

export function itemCategory(id: string | null | undefined): ItemCategory | null {
  return ITEM_CATEGORIES.find((category) => category.id === id) ?? null;
}

export const TAX_TYPE_LABELS: Record<EtimsTaxType, string> = {
  B: "VAT 16%",
  E: "VAT 8%",
  C: "Zero-rated (0%)",
  A: "Exempt from VAT",
  D: "Not VAT-registered",
};

/** The tax types a VAT-registered business chooses among. */
export const VAT_TAX_TYPES: readonly EtimsTaxType[] = ["B", "E", "C", "A"];

export const KIND_LABELS: Record<EtimsItemKind, string> = { goods: "Goods", service: "Service", raw: "Raw material" };

export function categoryLine(mapping: Pick<ItemMapping, "itemClassName" | "itemClassCode" | "taxType">): string {
  const what = mapping.itemClassName || (mapping.itemClassCode ? `KRA ${mapping.itemClassCode}` : "Not chosen yet");
  return `${what} · ${TAX_TYPE_LABELS[mapping.taxType]}`;
}


const CLASS_MATCHES = 8;

const fold = (value: string) => value.toLowerCase().normalize("NFKD").replace(/\p{M}/gu, "");

/**
 * KRA's classes that match a search: every word in the name, or a code beginning with
 * the query; names beginning with the query first. The chosen class stays on top.
 */
export function searchClasses(classes: readonly EtimsItemClass[], query: string, chosen: string | null): EtimsItemClass[] {
  const words = fold(query).split(/\s+/).filter(Boolean);
  const picked = chosen ? classes.find((entry) => entry.code === chosen) : undefined;
  if (words.length === 0) return picked ? [picked] : [];
  const whole = fold(query.trim());
  const found = classes.filter((entry) => entry !== picked && (entry.code.startsWith(query.trim()) || words.every((word) => fold(entry.name).includes(word))));
  found.sort((a, b) => Number(fold(b.name).startsWith(whole)) - Number(fold(a.name).startsWith(whole)));
  const shown = found.slice(0, picked ? CLASS_MATCHES - 1 : CLASS_MATCHES);
  return picked ? [picked, ...shown] : shown;
}

// KRA's code classes of packaging and quantity units.
export const PACKAGING_LIST = "17";
export const QUANTITY_LIST = "10";

const PACKAGING_FALLBACK = [
  { code: "NT", name: "Net" },
  { code: "BG", name: "Bag" },
  { code: "BX", name: "Box" },
  { code: "BT", name: "Bottle" },
  { code: "CT", name: "Carton" },
  { code: "PK", name: "Pack" },
];
const QUANTITY_FALLBACK = [
  { code: "U", name: "Pieces / item" },
  { code: "KG", name: "Kilogram" },
  { code: "L", name: "Litre" },
  { code: "M", name: "Metre" },
  { code: "BX", name: "Box" },
];

/** A list of units from KRA's lists, with a stored unit not in them still offered. */
export function unitOptions(codes: EtimsCodes | null, list: string, stored: string | null): { code: string; name: string }[] {
  const kra = codes?.codeLists[list];
  const base = kra && kra.length > 0 ? kra : list === PACKAGING_LIST ? PACKAGING_FALLBACK : QUANTITY_FALLBACK;
  if (!stored || base.some((unit) => unit.code === stored)) return base;
  return [{ code: stored, name: stored }, ...base];
}

/** The kind of item a name most likely is, from its words. */
export function guessCategory(name: string): ItemCategory | null {
  const words = fold(name).split(/[^\p{L}\p{N}]+/u).filter(Boolean);
  return ITEM_CATEGORIES.find((category) => category.terms.some((term) => words.some((word) => word.startsWith(term)))) ?? null;
}

/** A line sold: its name and the KRA tax band the books send it under, when one fits. */
export interface SoldLine {
  name: string;
  taxType: EtimsTaxType | null;
}

/** A stock item as `stockItems` answers it, the members the list reads. */
export interface StockForSale {
  name: string;
  taxClass: string;
  archived?: boolean;
}

/**
 * The items kept in stock as lines sold under their VAT class's band, so the till's
 * goods can be given their KRA category before the first sale; archived ones are not sold.
 */
export function stockSoldLines(items: readonly StockForSale[], band: (taxClass: string) => EtimsTaxType | null): SoldLine[] {
  return items.filter((item) => !item.archived).map((item) => ({ name: item.name, taxType: band(item.taxClass) }));
}

/** A mapping proposed for a line sold but not mapped: its likely kind and that kind's presets, taxed as the line is. */
export function proposedMapping({ name, taxType }: SoldLine, vatRegistered: boolean): ItemMapping {
  const category = guessCategory(name);
  const lineTax = taxType && VAT_TAX_TYPES.includes(taxType) ? taxType : null;
  return {
    key: itemKey(name),
    name: name.trim(),
    categoryId: category?.id ?? null,
    itemClassCode: "",
    itemClassName: null,
    kind: category?.kind ?? "goods",
    packagingUnit: category?.packagingUnit ?? "NT",
    quantityUnit: category?.quantityUnit ?? "U",
    taxType: vatRegistered ? (lineTax ?? category?.taxType ?? "B") : "D",
    itemCode: null,
  };
}

/** The list: the kept mappings, then every name sold that has none, proposed from its newest line. */
export function itemRows(saved: readonly ItemMapping[], sold: readonly SoldLine[], vatRegistered: boolean): ItemRow[] {
  const keys = new Set(saved.map((mapping) => mapping.key));
  const rows: ItemRow[] = saved.map((mapping) => ({ mapping, saved: true }));
  for (const line of sold) {
    const key = itemKey(line.name);
    if (key === "" || keys.has(key)) continue;
    keys.add(key);
    rows.push({ mapping: proposedMapping(line, vatRegistered), saved: false });
  }
  return rows;
}

/** The unsaved rows "Confirm" saves: those that have a KRA class. */
export function confirmable(rows: readonly ItemRow[]): ItemMapping[] {
  return rows.filter((row) => !row.saved && row.mapping.itemClassCode !== "").map((row) => row.mapping);
}

export function confirmLabel(count: number): string {
  return count > 1 ? `Confirm all ${count}` : "Confirm";
}

export const NO_CLASS_TEXT = "Choose what this is on eTIMS.";

/** A mapping as it is saved: the category "something else" is kept as none. */
export function mappingToSave(mapping: ItemMapping): ItemMapping {
  return { ...mapping, name: mapping.name.trim(), categoryId: mapping.categoryId === OTHER_CATEGORY ? null : mapping.categoryId };
}

export interface SaveItemsDeps {
  save(mappings: ItemMapping[]): Promise<void>;
  setItemCode(key: string, code: string): Promise<void>;
  client: Pick<EtimsClient, "registerItem">;
  active: boolean;
}

export interface SaveItemsResult {
  registered: string[];
  /** The items whose registration failed, kept without a code, with the first failure. */
  unregistered: string[];
  failure: unknown;
}

/**
 * Saves the mappings, then with eTIMS active registers each with KRA and keeps its
 * code; a registration that fails leaves its mapping saved without a code.
 */
export async function saveItems(mappings: readonly ItemMapping[], deps: SaveItemsDeps): Promise<SaveItemsResult> {
  const toSave = mappings.map(mappingToSave);
  await deps.save(toSave);
  const result: SaveItemsResult = { registered: [], unregistered: [], failure: null };
  if (!deps.active) return result;
  for (const mapping of toSave) {
    try {
      const code = await deps.client.registerItem({
        name: mapping.name,
        itemClassCode: mapping.itemClassCode,
        packagingUnit: mapping.packagingUnit,
        quantityUnit: mapping.quantityUnit,
        taxType: mapping.taxType,
        kind: mapping.kind ?? "goods",
        unitPrice: 0,
        ...(mapping.itemCode ? { itemCode: mapping.itemCode } : {}),
      });
      await deps.setItemCode(mapping.key, code);
      result.registered.push(mapping.key);
    } catch (error) {
      result.unregistered.push(mapping.key);
      result.failure ??= error;
    }
  }
  return result;
}
