// The till's item list: what can be sold, and the search that ranks it.

export interface TillItem {
  id: string;
  name: string;
  unit: string;
  price?: number | null;
  taxClass: string;
  trackQuantity: boolean;
  trackBatches: boolean;
  quantity: number;
  archived: boolean;
  sku?: string | null;
  plu?: string | null;
}

export const MOST_SHOWN = 60;

/** Live items with a price. */
export function sellable(items: readonly TillItem[]): TillItem[] {
  return items.filter((item) => !item.archived && typeof item.price === "number" && item.price > 0);
}

/**
 * Items matching `text`: names starting with it or a PLU or SKU equal to it first, then
 * names containing it, then SKUs containing it; ties by name in the locale's order; at most 60.
 */
export function searchItems(items: readonly TillItem[], text: string, locale: string): TillItem[] {
  const needle = text.trim().toLocaleLowerCase(locale);
  const collator = new Intl.Collator(locale);
  const byName = (a: TillItem, b: TillItem) => collator.compare(a.name, b.name);
  if (needle === "") return items.slice().sort(byName).slice(0, MOST_SHOWN);
  const rank = (item: TillItem): number => {
    const name = item.name.toLocaleLowerCase(locale);
    const sku = (item.sku ?? "").toLocaleLowerCase(locale);
    const plu = (item.plu ?? "").toLocaleLowerCase(locale);
    if (name.startsWith(needle) || plu === needle || sku === needle) return 0;
    if (name.includes(needle)) return 1;
    if (sku.includes(needle)) return 2;
    return -1;
  };
  return items
    .map((item) => ({ item, rank: rank(item) }))
    .filter((each) => each.rank >= 0)
    .sort((a, b) => a.rank - b.rank || byName(a.item, b.item))
    .slice(0, MOST_SHOWN)
    .map((each) => each.item);
}
