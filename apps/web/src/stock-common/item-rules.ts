// What the stock item form checks before it calls the engine, and the one record it
// sends to `saveStockItem`. The engine checks everything again; these checks only keep
// a typo from a round trip.
import { DEFAULT_MONEY_INVALID } from "@/kit/form/fields";
import { readQuantity } from "./stock-model";
import { DIALOG_WORDS } from "./stock-words";

/** A stock item as `stockItems` answers it; other members are ignored. */
export interface StockItem {
  id: string;
  name: string;
  unit: string;
  quantity: number;
  reserved: number;
  available: number;
  cost: number;
  value: number;
  costKnown: boolean;
  trackQuantity: boolean;
  taxClass: string;
  stockAccountId?: string | null;
  cogsAccountId?: string | null;
  price?: number | null;
  reorderLevel?: number | null;
  archived: boolean;
  sku?: string | null;
  lastMoveDate?: string | null;
  trackBatches: boolean;
  plu?: string | null;
}

/** Reads typed money: null for an empty field, undefined for text that is not money. */
export type MoneyReader = (text: string) => number | null | undefined;

export type Errors<K extends string> = Partial<Record<K, string>>;

const PLU = /^[A-Za-z0-9]{1,16}$/;

export interface ItemForm {
  name: string;
  trackQuantity: boolean;
  trackBatches: boolean;
  archived: boolean;
  unit: string;
  sku: string;
  plu: string;
  openingQuantity: string;
  locationId: string;
  cost: string;
  price: string;
  /** Empty for the default class. */
  taxClass: string;
  /** Empty for the default account. */
  stockAccountId: string;
  cogsAccountId: string;
  reorderLevel: string;
}

export type ItemField = keyof ItemForm;

export interface ItemContext {
  /** The item being edited; none for a new one. */
  editingId?: string;
  etims: boolean;
  today: string;
  readMoney: MoneyReader;
}

export function tooLong(text: string, most: number): string | undefined {
  return [...text].length > most ? DIALOG_WORDS.tooLong(most) : undefined;
}

export function checkItem(form: ItemForm, context: ItemContext): Errors<ItemField> {
  const errors: Errors<ItemField> = {};
  const isNew = !context.editingId;
  if (!form.name.trim()) errors.name = DIALOG_WORDS.nameRequired;
  else errors.name = tooLong(form.name.trim(), 200);
  errors.unit = tooLong(form.unit.trim(), 5);
  errors.sku = tooLong(form.sku.trim(), 64);
  if (form.plu.trim() && !PLU.test(form.plu.trim())) errors.plu = DIALOG_WORDS.pluHint;
  if (isNew && form.trackQuantity && readQuantity(form.openingQuantity || "0") === null) errors.openingQuantity = DIALOG_WORDS.quantityHint;
  if (form.reorderLevel.trim() && readQuantity(form.reorderLevel) === null) errors.reorderLevel = DIALOG_WORDS.quantityHint;
  if (isNew && context.readMoney(form.cost) === undefined) errors.cost = DEFAULT_MONEY_INVALID;
  if (context.readMoney(form.price) === undefined) errors.price = DEFAULT_MONEY_INVALID;
  for (const key of Object.keys(errors) as ItemField[]) if (!errors[key]) delete errors[key];
  return errors;
}

const orNull = (text: string) => text.trim() || null;

/** The `saveStockItem` record of a checked form. */
export function itemRecord(form: ItemForm, context: ItemContext): Record<string, unknown> {
  const record: Record<string, unknown> = {};
  if (context.editingId) record.id = context.editingId;
  record.name = form.name.trim();
  record.unit = form.unit.trim() || "U";
  record.sku = orNull(form.sku);
  if (!context.editingId) {
    const cost = context.readMoney(form.cost);
    if (cost != null) record.cost = cost;
    record.openingQuantity = form.trackQuantity ? (readQuantity(form.openingQuantity || "0") ?? 0) : 0;
    if (form.trackQuantity && form.locationId) record.locationId = form.locationId;
    record.etims = context.etims;
    record.date = context.today;
  }
  record.trackQuantity = form.trackQuantity;
  record.archived = form.archived;
  record.stockAccountId = form.stockAccountId || null;
  record.cogsAccountId = form.cogsAccountId || null;
  if (form.taxClass) record.taxClass = form.taxClass;
  record.price = context.readMoney(form.price) ?? null;
  record.reorderLevel = form.reorderLevel.trim() ? readQuantity(form.reorderLevel) : null;
  record.trackBatches = form.trackQuantity && form.trackBatches;
  record.plu = orNull(form.plu);
  return record;
}
