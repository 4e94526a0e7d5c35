// The stock page's own reckoning over what the engine answered: the rows of the
// table (all locations or one), their levels, filters, counts, search and badges,
// the summary, and the words of a movement line. Every figure is the engine's.
import { IN_TRANSIT_LOCATION, locationLevel, MOVE_LABELS, signedQuantity, stockLevel, type StockLevel } from "@/stock-common/stock-model";
import { PAGE_WORDS } from "@/stock-common/stock-words";
import { itemKey } from "@/etims/items";

export type { StockItem } from "@/stock-common/item-rules";
import type { StockItem } from "@/stock-common/item-rules";

/** A row of `stockByLocation`. */
export interface LocationStock {
  itemId: string;
  itemName: string;
  locationId: string;
  locationName: string;
  inTransit: boolean;
  onHand: number;
  reserved: number;
  available: number;
  averageCost: number;
  value: number;
  reorderLevel: number | null;
  lowStock: boolean;
}

/** A movement as `stockMoves` answers it. */
export interface StockMove {
  id: string;
  seq: number;
  itemId: string;
  locationId: string;
  date: string;
  kind: string;
  quantity: number;
  unitCost: number;
  balance: number;
  note: string | null;
  etimsState: string | null;
  etimsError: string | null;
}

/** One line of the table: an item over all locations, or at the chosen one. */
export interface StockRow {
  item: StockItem;
  quantity: number;
  reserved: number;
  value: number;
  level: StockLevel | null;
}

export type StockFilter = "all" | "low" | "oversold" | "uncounted" | "archived";
export const FILTERS: readonly StockFilter[] = ["all", "low", "oversold", "uncounted", "archived"];

// The lower-cased name and code the search looks in, made on the first search that
// reads an item rather than for every item as the list arrives; an item read again
// is a new object, so nothing stale is kept.
const haystacks = new WeakMap<StockItem, string>();

function haystackOf(item: StockItem): string {
  let text = haystacks.get(item);
  if (text === undefined) {
    text = `${item.name}\n${item.sku ?? ""}`.toLowerCase();
    haystacks.set(item, text);
  }
  return text;
}

export function itemRows(items: readonly StockItem[]): StockRow[] {
  return items.map((item) => ({
    item,
    quantity: item.quantity,
    reserved: item.reserved,
    value: item.value,
    level: item.trackQuantity ? stockLevel(item.quantity, item.reorderLevel) : null,
  }));
}

/** Items by id, the index made on the first look-up. */
export type ItemLookup = Pick<ReadonlyMap<string, StockItem>, "get">;

export function itemIndex(items: readonly StockItem[]): ItemLookup {
  let byId: Map<string, StockItem> | null = null;
  return {
    get(id) {
      byId ??= new Map(items.map((item) => [item.id, item]));
      return byId.get(id);
    },
  };
}

/** The rows of one location: only tracked items held there, at its figures. */
export function locationRows(items: readonly StockItem[], rows: readonly LocationStock[], locationId: string): StockRow[] {
  const byId = new Map(items.map((item) => [item.id, item]));
  const out: StockRow[] = [];
  for (const row of rows) {
    // Only what is held there: a row of nothing at an active location is left out.
    if (row.locationId !== locationId || row.onHand === 0) continue;
    const item = byId.get(row.itemId);
    if (!item || !item.trackQuantity) continue;
    out.push({
      item,
      quantity: row.onHand,
      reserved: row.reserved,
      value: row.value,
      level: locationLevel(row.onHand, row.lowStock),
    });
  }
  return out;
}

/** Every typed word must appear in the name or the code, whatever the case. */
export function searchWords(text: string): string[] {
  return text.toLowerCase().split(/\s+/).filter(Boolean);
}

export function matchesWords(row: StockRow, words: readonly string[]): boolean {
  const haystack = haystackOf(row.item);
  for (const word of words) if (!haystack.includes(word)) return false;
  return true;
}

export function inFilter(row: StockRow, filter: StockFilter): boolean {
  if (filter === "archived") return row.item.archived;
  if (row.item.archived) return false;
  switch (filter) {
    case "all":
      return true;
    case "uncounted":
      return !row.item.trackQuantity;
    case "low":
      return row.level === "low" || row.level === "out";
    case "oversold":
      return row.level === "oversold";
  }
}

// One pass over the rows, each counted under every filter `inFilter` puts it in.
export function filterCounts(rows: readonly StockRow[]): Record<StockFilter, number> {
  const counts: Record<StockFilter, number> = { all: 0, low: 0, oversold: 0, uncounted: 0, archived: 0 };
  for (const row of rows) {
    if (row.item.archived) {
      counts.archived += 1;
      continue;
    }
    counts.all += 1;
    if (!row.item.trackQuantity) counts.uncounted += 1;
    if (row.level === "low" || row.level === "out") counts.low += 1;
    else if (row.level === "oversold") counts.oversold += 1;
  }
  return counts;
}

/** The filters shown: those with something in them, and the one chosen. */
export function shownFilters(counts: Record<StockFilter, number>, chosen: StockFilter): StockFilter[] {
  return FILTERS.filter((filter) => filter === chosen || filter === "all" || counts[filter] > 0);
}

export function visibleRows(rows: readonly StockRow[], filter: StockFilter, search: string): StockRow[] {
  const words = searchWords(search);
  return rows.filter((row) => inFilter(row, filter) && (words.length === 0 || matchesWords(row, words)));
}

export interface StockSummary {
  value: number;
  count: number;
  low: number;
}

/** Value of tracked items; count of live items; low = live tracked items not at level ok. */
export function summarise(rows: readonly StockRow[]): StockSummary {
  let value = 0;
  let count = 0;
  let low = 0;
  for (const row of rows) {
    if (row.item.trackQuantity) value += row.value;
    if (row.item.archived) continue;
    count += 1;
    if (row.item.trackQuantity && row.level !== "ok") low += 1;
  }
  return { value, count, low };
}

export function inTransitValue(rows: readonly LocationStock[]): number {
  return rows.filter((row) => row.locationId === IN_TRANSIT_LOCATION).reduce((sum, row) => sum + row.value, 0);
}

export function pendingEtims(moves: readonly StockMove[]): number {
  return moves.filter((move) => move.etimsState === "pending").length;
}

export type BadgeLook = "destructive" | "warning" | "secondary" | "outline";

export interface RowBadge {
  label: string;
  look: BadgeLook;
}

/**
 * An item on sale that KRA does not know yet, so the till would refuse it at payment:
 * `known` holds the keys of the books' eTIMS items, and is null while eTIMS is off.
 */
export function lacksEtimsCategory(item: StockItem, known: ReadonlySet<string> | null): boolean {
  return !!known && !item.archived && typeof item.price === "number" && item.price > 0 && !known.has(itemKey(item.name));
}

export function rowBadges(row: StockRow, etimsKnown: ReadonlySet<string> | null = null): RowBadge[] {
  const badges: RowBadge[] = [];
  const { item } = row;
  if (lacksEtimsCategory(item, etimsKnown)) badges.push({ label: PAGE_WORDS.noEtimsBadge, look: "warning" });
  if (item.trackQuantity && row.level && row.level !== "ok") {
    badges.push({ label: PAGE_WORDS.levelBadges[row.level], look: row.level === "low" ? "warning" : "destructive" });
  }
  if (item.archived) badges.push({ label: PAGE_WORDS.archivedBadge, look: "secondary" });
  if (item.trackQuantity && !item.costKnown) badges.push({ label: PAGE_WORDS.noCostBadge, look: "outline" });
  if (!item.trackQuantity) badges.push({ label: PAGE_WORDS.notCountedBadge, look: "outline" });
  return badges;
}

/** The movements of an item or a location can be asked for only while it takes movements. */
export function movable(item: StockItem): boolean {
  return item.trackQuantity && !item.archived;
}

export function firstMovable(items: readonly StockItem[]): StockItem | undefined {
  return items.find(movable);
}

export interface MoveLineParts {
  itemName: string;
  /** Date, label, location, the cost of a change of cost, the note, joined by " · ". */
  detail: string;
  etimsError: string | null;
  etimsBadge: string | null;
  signed: number;
  balance: number;
}

export function moveLine(
  move: StockMove,
  context: {
    itemName: string;
    unit: string;
    day: (date: string) => string;
    money: (minor: number) => string;
    location?: string;
  },
  badges: Readonly<Record<string, string>>,
): MoveLineParts {
  const label = MOVE_LABELS[move.kind] ?? move.kind;
  const parts = [context.day(move.date), move.kind === "revalue" ? `${label}: ${context.money(move.unitCost)} per ${context.unit}` : label];
  if (context.location) parts.push(context.location);
  if (move.note) parts.push(move.note);
  return {
    itemName: context.itemName,
    detail: parts.join(" · "),
    etimsError: move.etimsError || null,
    etimsBadge: move.etimsState ? (badges[move.etimsState] ?? null) : null,
    signed: signedQuantity(move.kind, move.quantity),
    balance: move.balance,
  };
}

/** The movements export's order: by date, then by the order they were recorded. */
export function movesForExport(moves: readonly StockMove[]): StockMove[] {
  return [...moves].sort((a, b) => (a.date < b.date ? -1 : a.date > b.date ? 1 : a.seq - b.seq));
}

/** An item's locations in its history: held or flagged low, the most first. */
export function whereItIs(rows: readonly LocationStock[], itemId: string): LocationStock[] {
  return rows.filter((row) => row.itemId === itemId && (row.onHand !== 0 || row.lowStock)).sort((a, b) => b.onHand - a.onHand);
}

/** Whether the route's `move` may open its dialog, and on which item. */
export function arrivalMove(move: "in" | "count" | undefined, items: readonly StockItem[]): { mode: "in" | "count"; item: StockItem } | null {
  if (!move) return null;
  const item = firstMovable(items);
  return item ? { mode: move, item } : null;
}

/** A batch as the batch methods answer it. */
export interface StockBatch {
  id: string;
  itemId: string;
  itemName: string;
  batchNo: string;
  expiryDate: string | null;
  quantity: number;
  value: number;
  expired: boolean;
  daysLeft: number | null;
}

export function expiryText(batch: Pick<StockBatch, "expiryDate" | "daysLeft" | "expired">, day: (date: string) => string): string {
  if (!batch.expiryDate || batch.daysLeft == null) return PAGE_WORDS.noExpiry;
  if (batch.daysLeft < 0) return PAGE_WORDS.expiredOn(day(batch.expiryDate));
  if (batch.daysLeft === 0) return PAGE_WORDS.expiresToday;
  return PAGE_WORDS.expiresOn(day(batch.expiryDate), batch.daysLeft);
}
