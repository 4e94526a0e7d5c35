// The rules of the customs imports page: what each import shows, when it still needs
// accepting, and what accepting one sends to KRA and writes to the books. Accepting
// tells KRA first and books the goods second, so an import KRA already shows as
// accepted stays to accept until the books hold its `import` movement; accepting it
// again then books it without asking KRA a second time.
import type { EtimsImportItem } from "@/etims/agent-records";
import type { EtimsCodes, EtimsItemClass, EtimsTaxType } from "@/etims/client";
import { itemKey, type ItemMapping } from "@/etims/items";
import { IMPORT_WORDS as W } from "@/stock-common/stock-words";

export const ACCEPTED = "3";
export const REJECTED = "4";

/** A customs import as the page reads it; members KRA left out are absent. */
export interface CustomsImport extends EtimsImportItem {
  declarationNumber?: string | null;
  quantityUnit?: string | null;
  supplierName?: string | null;
  origin?: string | null;
  status?: string | null;
}

export interface ImportStockItem {
  id: string;
  name: string;
  unit?: string | null;
  archived?: boolean | null;
}

export interface ImportMove {
  kind: string;
  note?: string | null;
}

export function statusLabel(item: CustomsImport): string | null {
  return item.status ? (W.statuses[item.status] ?? null) : null;
}

/**
 * What the `import` movement of an accepted import carries in its note: the declaration
 * number and the item's number in it, since one declaration often lists several goods
 * and each must be found by its own movement.
 */
export function importNote(item: CustomsImport): string {
  const number = item.declarationNumber?.trim();
  // Without a number the import's own id still finds its movement again.
  return number ? `${number} / ${item.itemSeq}` : item.id;
}

/** The notes of the books' `import` movements. */
export function bookedNotes(moves: readonly ImportMove[]): Set<string> {
  return new Set(moves.filter((move) => move.kind === "import" && move.note).map((move) => move.note!.trim()));
}

/** Whether the import is in the books already: the books write a movement's note after its supplier's name. */
export function isBooked(item: CustomsImport, booked: ReadonlySet<string>): boolean {
  const note = importNote(item);
  if (booked.has(note)) return true;
  for (const kept of booked) if (kept.endsWith(`: ${note}`)) return true;
  return false;
}

/** "Accept into stock" and "Not mine" show unless it was refused, or accepted and booked. */
export function importActions(item: CustomsImport, booked: ReadonlySet<string>): { accept: boolean; reject: boolean } {
  if (item.status === REJECTED) return { accept: false, reject: false };
  if (item.status === ACCEPTED) return { accept: !isBooked(item, booked), reject: false };
  return { accept: true, reject: true };
}

/** The stock item the import most likely is: the one of the same name. */
export function defaultItem(item: CustomsImport, items: readonly ImportStockItem[]): ImportStockItem | null {
  const key = itemKey(item.name);
  return items.find((candidate) => !candidate.archived && itemKey(candidate.name) === key) ?? null;
}

const fold = (value: string) => value.toLowerCase().normalize("NFKD").replace(/\p{M}/gu, "");
const words = (value: string) => fold(value).split(/[^\p{L}\p{N}]+/u).filter((word) => word.length > 1);

/** KRA's item class that best names `name`: the most of its words, then the more specific class. */
export function bestItemClass(classes: readonly EtimsItemClass[], name: string): EtimsItemClass | null {
  const wanted = words(name);
  if (wanted.length === 0) return null;
  let best: { entry: EtimsItemClass; score: number } | null = null;
  for (const entry of classes) {
    const own = words(entry.name);
    const score = wanted.filter((word) => own.some((each) => each === word || (word.length > 3 && each.startsWith(word.replace(/s$/, ""))))).length;
    if (score === 0) continue;
    if (!best || score > best.score || (score === best.score && entry.level > best.entry.level)) best = { entry, score };
  }
  return best?.entry ?? null;
}

export interface AcceptChoice {
  /** The stock item it goes in as, or null for a new one. */
  itemId: string | null;
  newName: string;
  quantityText: string;
  unitCost: number | null;
  /** An account id, or the supplier choice. */
  paidFrom: string;
}

export interface AcceptPlan {
  name: string;
  quantity: number;
  entry: ItemMapping | null;
  itemClass: { code: string; name: string | null; taxType: EtimsTaxType | null };
  as: {
    name: string;
    itemClassCode: string;
    packagingUnit: string;
    quantityUnit: string;
    taxType: EtimsTaxType;
    kind: "goods";
    origin?: string;
  };
}

export type PlanAnswer = { ok: true; plan: AcceptPlan } | { ok: false; message: string };

/** Everything accepting needs before the first call: the checks, the name, the class and what KRA is told. */
export function planAccept(input: {
  item: CustomsImport;
  choice: AcceptChoice;
  items: readonly ImportStockItem[];
  entries: readonly ItemMapping[];
  codes: EtimsCodes | null;
  vatRegistered: boolean;
  readQuantity: (text: string) => number | null;
}): PlanAnswer {
  const { item, choice } = input;
  const quantity = input.readQuantity(choice.quantityText);
  if (quantity === null || !(quantity > 0)) return { ok: false, message: W.quantityAboveZero };
  const chosen = choice.itemId ? input.items.find((each) => each.id === choice.itemId) ?? null : null;
  const name = (chosen ? chosen.name : choice.newName).trim();
  if (name === "") return { ok: false, message: W.nameRequired };
  const entry = input.entries.find((each) => each.key === itemKey(name)) ?? null;
  const matched = entry?.itemClassCode ? null : bestItemClass(input.codes?.itemClasses ?? [], name);
  const itemClass = entry?.itemClassCode
    ? { code: entry.itemClassCode, name: entry.itemClassName, taxType: null }
    : matched
      ? { code: matched.code, name: matched.name, taxType: matched.taxType ?? null }
      : null;
  if (!itemClass) return { ok: false, message: W.noItemClass };
  const taxType: EtimsTaxType = input.vatRegistered ? (entry?.taxType ?? itemClass.taxType ?? "B") : "D";
  const origin = item.origin?.trim().slice(0, 2);
  return {
    ok: true,
    plan: {
      name,
      quantity,
      entry,
      itemClass,
      as: {
        name,
        itemClassCode: itemClass.code,
        packagingUnit: entry?.packagingUnit || "NT",
        quantityUnit: entry?.quantityUnit || chosen?.unit || "U",
        taxType,
        kind: "goods",
        ...(origin ? { origin } : {}),
      },
    },
  };
}

/** The catalogue entry kept for the item, with the code KRA registered it under. */
export function catalogueEntry(plan: AcceptPlan, itemCode: string | null) {
  const code = itemCode ?? plan.entry?.itemCode ?? null;
  return {
    key: itemKey(plan.name),
    name: plan.name,
    ...(plan.entry?.categoryId ? { categoryId: plan.entry.categoryId } : {}),
    itemClassCode: plan.as.itemClassCode,
    ...(plan.itemClass.name ? { itemClassName: plan.itemClass.name } : {}),
    kind: "goods",
    packagingUnit: plan.as.packagingUnit,
    quantityUnit: plan.as.quantityUnit,
    taxType: plan.as.taxType,
    ...(code ? { itemCode: code } : {}),
  };
}

/** The `import` movement of the accepted goods. */
export function importMove(input: { itemId: string; item: CustomsImport; plan: AcceptPlan; date: string; unitCost: number | null; paidFromAccountId: string | null }) {
  const supplier = input.item.supplierName?.trim();
  return {
    itemId: input.itemId,
    kind: "import",
    date: input.date,
    quantity: input.plan.quantity,
    ...(input.unitCost !== null ? { unitCost: input.unitCost } : {}),
    ...(supplier ? { supplier } : {}),
    ...(input.paidFromAccountId ? { paidFromAccountId: input.paidFromAccountId } : {}),
    note: importNote(input.item),
    etims: true,
  };
}
