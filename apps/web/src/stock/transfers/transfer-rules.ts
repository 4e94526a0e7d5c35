// What the transfers page decides on its own: how a transfer's status and history
// read, which event "Undo" undoes, the restocks it suggests, the order and filters of
// the list, and the checks the form and the receive dialog run before calling the
// engine. Every quantity and status itself comes from the engine.
import { formatQuantity, IN_TRANSIT_LOCATION, readQuantity, roundQuantity } from "@/stock-common/stock-model";
import { TRANSFER_WORDS as W } from "@/stock-common/stock-words";

export type TransferStatus = "draft" | "sent" | "received" | "cancelled";
export type TransferEventKind = "sent" | "received" | "reversed" | "cancelled";

export interface TransferQuantity {
  itemId: string;
  quantity: number;
}

export interface TransferLine extends TransferQuantity {
  received: number;
  inTransit: number;
  unitCost: number;
}

export interface TransferEvent {
  revision: number;
  id: string;
  kind: TransferEventKind;
  date: string;
  lines: TransferQuantity[];
  reversesId: string | null;
  note: string | null;
  effective: boolean;
  pending: boolean;
}

export interface StockTransfer {
  id: string;
  fromLocationId: string;
  toLocationId: string;
  note: string | null;
  status: TransferStatus;
  revision: number;
  lines: TransferLine[];
  events: TransferEvent[];
  warnings: string[];
}

/** The fields of a stock item the transfer screens read. */
export interface TransferItem {
  id: string;
  name: string;
  unit: string;
  trackQuantity: boolean;
  archived: boolean;
}

/** One row of `stockByLocation`, as far as transfers read it. */
export interface LocationStockRow {
  itemId: string;
  itemName: string;
  locationId: string;
  inTransit: boolean;
  onHand: number;
  available: number;
  reorderLevel: number | null;
  lowStock: boolean;
}

export type ShownStatus = "draft" | "inTransit" | "partReceived" | "received" | "cancelled";
export type StatusStyle = "secondary" | "info" | "warning" | "success" | "outline";

export interface StatusLook {
  label: string;
  style: StatusStyle;
  help: string | null;
}

export const STATUS_LOOKS: Record<ShownStatus, StatusLook> = {
  draft: { label: "Draft", style: "secondary", help: "Nothing has moved yet. Send it when the goods leave." },
  inTransit: { label: "In transit", style: "info", help: "Left the source; counted as in transit until received." },
  partReceived: { label: "Part received", style: "warning", help: "Some goods arrived. The rest is still in transit." },
  received: { label: "Received", style: "success", help: null },
  cancelled: { label: "Cancelled", style: "outline", help: null },
};

export const EVENT_WORDS: Record<TransferEventKind, string> = {
  sent: "Sent",
  received: "Received",
  reversed: "Undone",
  cancelled: "Cancelled",
};

export function shownStatus(transfer: Pick<StockTransfer, "status" | "lines">): ShownStatus {
  if (transfer.status !== "sent") return transfer.status;
  return transfer.lines.some((line) => line.received > 0) ? "partReceived" : "inTransit";
}

/** Effective events no effective reversal undid, reversals themselves left out. */
function standingEvents(events: readonly TransferEvent[]): TransferEvent[] {
  const undone = new Set(events.filter((event) => event.effective && event.kind === "reversed" && event.reversesId).map((event) => event.reversesId));
  return events.filter((event) => event.effective && event.kind !== "reversed" && !undone.has(event.id));
}

/**
 * The event "Undo" undoes: the last standing receipt; with none, and nothing received
 * on any line, the standing sending; otherwise none.
 */
export function undoableEvent(transfer: Pick<StockTransfer, "events" | "lines">): TransferEvent | null {
  const standing = standingEvents(transfer.events);
  const receipt = standing.filter((event) => event.kind === "received").at(-1);
  if (receipt) return receipt;
  if (transfer.lines.some((line) => line.received !== 0)) return null;
  return standing.filter((event) => event.kind === "sent").at(-1) ?? null;
}

export function undoLabel(event: Pick<TransferEvent, "kind">): string {
  return event.kind === "sent" ? W.undoSending : W.undoReceipt;
}

/** The date the list shows: the latest of the standing events, or null ("Not sent"). */
export function transferDate(transfer: Pick<StockTransfer, "events">): string | null {
  let latest: string | null = null;
  for (const event of standingEvents(transfer.events)) if (latest === null || event.date > latest) latest = event.date;
  return latest;
}

/** The latest date of a standing sending: a receipt may not be dated before it. */
export function latestSendDate(transfer: Pick<StockTransfer, "events">): string | null {
  let latest: string | null = null;
  for (const event of standingEvents(transfer.events)) if (event.kind === "sent" && (latest === null || event.date > latest)) latest = event.date;
  return latest;
}

// ---- list ----

export type TransferFilter = "open" | "all" | "received" | "cancelled";
export const FILTERS: readonly TransferFilter[] = ["open", "all", "received", "cancelled"];

const isOpen = (transfer: Pick<StockTransfer, "status">) => transfer.status === "draft" || transfer.status === "sent";

export function matchesFilter(transfer: Pick<StockTransfer, "status">, filter: TransferFilter): boolean {
  if (filter === "all") return true;
  if (filter === "open") return isOpen(transfer);
  return transfer.status === filter;
}

export function filterCounts(transfers: readonly Pick<StockTransfer, "status">[]): Record<TransferFilter, number> {
  const counts = { open: 0, all: 0, received: 0, cancelled: 0 };
  for (const transfer of transfers) for (const filter of FILTERS) if (matchesFilter(transfer, filter)) counts[filter] += 1;
  return counts;
}

export function startingFilter(transfers: readonly Pick<StockTransfer, "status">[]): TransferFilter {
  return transfers.some(isOpen) ? "open" : "all";
}

/** The filters offered: those with something in them, and the chosen one whatever its count. */
export function offeredFilters(counts: Record<TransferFilter, number>, chosen: TransferFilter): TransferFilter[] {
  return FILTERS.filter((filter) => filter === chosen || counts[filter] > 0);
}

const STATUS_RANK: Record<TransferStatus, number> = { draft: 0, sent: 0, received: 1, cancelled: 2 };

/** Open transfers first, then received, then cancelled; the newest of each first (the engine lists oldest first). */
export function listOrder<T extends Pick<StockTransfer, "status">>(transfers: readonly T[]): T[] {
  return transfers
    .map((transfer, index) => ({ transfer, index }))
    .sort((a, b) => STATUS_RANK[a.transfer.status] - STATUS_RANK[b.transfer.status] || b.index - a.index)
    .map(({ transfer }) => transfer);
}

export const touchesLocation = (transfer: Pick<StockTransfer, "fromLocationId" | "toLocationId">, locationId: string | null) =>
  locationId === null || transfer.fromLocationId === locationId || transfer.toLocationId === locationId;

/** "Rice, Sugar and 3 more". */
export function itemNames(names: readonly string[]): string {
  const named = names.slice(0, 2).join(", ");
  return names.length > 2 ? W.andMore(named, names.length - 2) : named;
}

export const itemCount = (count: number) => (count === 1 ? "1 item" : `${count} items`);

/** With a quantity and the unit every line shares, "12 kg"; with mixed units null. */
export function sharedUnitTotal(lines: readonly { quantity: number; unit: string }[], locale?: string): string | null {
  const units = new Set(lines.map((line) => line.unit));
  if (units.size !== 1 || lines.length === 0) return null;
  const total = roundQuantity(lines.reduce((sum, line) => sum + line.quantity, 0));
  return withUnit(total, lines[0]!.unit, locale);
}

export function withUnit(quantity: number, unit: string, locale?: string): string {
  const shown = formatQuantity(quantity, locale);
  return unit ? `${shown} ${unit}` : shown;
}

// ---- restock suggestions ----

export interface SuggestionLine {
  itemId: string;
  itemName: string;
  quantity: number;
}

export interface RestockSuggestion {
  fromLocationId: string;
  toLocationId: string;
  lines: SuggestionLine[];
}

export const MAX_SUGGESTIONS = 5;

const byId = (a: string, b: string) => (a < b ? -1 : a > b ? 1 : 0);

/**
 * Restocks from a location with spare above its own reorder level to one at or under
 * an item's reorder level, topping it up towards twice that level. A source never
 * gives below its own level, and one source's spare is shared out only once.
 */
export function restockSuggestions(rows: readonly LocationStockRow[], activeLocationIds: ReadonlySet<string>): RestockSuggestion[] {
  const byItem = new Map<string, LocationStockRow[]>();
  for (const row of rows) {
    if (row.inTransit || row.locationId === IN_TRANSIT_LOCATION || !activeLocationIds.has(row.locationId)) continue;
    const list = byItem.get(row.itemId) ?? [];
    list.push(row);
    byItem.set(row.itemId, list);
  }
  const suggestions = new Map<string, RestockSuggestion>();
  for (const itemRows of byItem.values()) {
    const spare = new Map(itemRows.map((row) => [row.locationId, Math.max(0, row.available - (row.reorderLevel ?? 0))]));
    const low = itemRows.filter((row) => row.lowStock && row.reorderLevel !== null).sort((a, b) => a.available - b.available);
    for (const row of low) {
      const need = roundQuantity(Math.max(1, 2 * row.reorderLevel!) - Math.max(0, row.available));
      if (need <= 0) continue;
      let source: string | null = null;
      for (const [locationId, left] of spare) {
        if (locationId === row.locationId || left <= 0) continue;
        const best = source === null ? 0 : spare.get(source)!;
        if (source === null || left > best || (left === best && byId(locationId, source) < 0)) source = locationId;
      }
      if (source === null) continue;
      const quantity = roundQuantity(Math.min(need, spare.get(source)!));
      if (quantity <= 0) continue;
      spare.set(source, spare.get(source)! - quantity);
      const key = `${source}\u0000${row.locationId}`;
      const suggestion = suggestions.get(key) ?? { fromLocationId: source, toLocationId: row.locationId, lines: [] };
      suggestion.lines.push({ itemId: row.itemId, itemName: row.itemName, quantity });
      suggestions.set(key, suggestion);
    }
  }
  return [...suggestions.values()].sort((a, b) => b.lines.length - a.lines.length || byId(a.toLocationId, b.toLocationId));
}

// ---- the form ----

export interface FormLine {
  itemId: string | null;
  quantity: string;
}

export interface TransferDraft {
  fromLocationId: string | null;
  toLocationId: string | null;
  lines: readonly FormLine[];
}

export type DraftCheck = { problem: string } | { problem: null; lines: TransferQuantity[] };

/** The checks on saving, in their order: the first that fails is the one told. */
export function checkDraft(draft: TransferDraft): DraftCheck {
  if (!draft.fromLocationId || !draft.toLocationId) return { problem: W.chooseEnds };
  if (draft.fromLocationId === draft.toLocationId) return { problem: W.twoDifferent };
  const lines = draft.lines.filter((line) => line.itemId || line.quantity.trim());
  if (lines.length === 0) return { problem: W.addItemProblem };
  if (lines.some((line) => !line.itemId)) return { problem: W.itemOnEveryLine };
  const quantities = lines.map((line) => readQuantity(line.quantity));
  if (quantities.some((quantity) => quantity === null || quantity <= 0)) return { problem: W.quantityOnEveryLine };
  const seen = new Set<string>();
  for (const line of lines) {
    if (seen.has(line.itemId!)) return { problem: W.oneLinePerItem };
    seen.add(line.itemId!);
  }
  return { problem: null, lines: lines.map((line, index) => ({ itemId: line.itemId!, quantity: quantities[index]! })) };
}

// ---- receiving ----

export interface ReceiveLine {
  itemId: string;
  inTransit: number;
  typed: string;
}

export type ReceiveCheck = { problem: string } | { problem: null; lines: TransferQuantity[] };

/** A typed quantity above what is in transit, told as the user types. */
export function overInTransit(line: ReceiveLine): boolean {
  const quantity = readQuantity(line.typed);
  return quantity !== null && quantity > line.inTransit;
}

/** The receive checks in their order; blank counts as nothing arrived on that line. */
export function checkReceipt(lines: readonly ReceiveLine[]): ReceiveCheck {
  const quantities = lines.map((line) => (line.typed.trim() === "" ? 0 : readQuantity(line.typed)));
  if (quantities.some((quantity) => quantity === null)) return { problem: W.enterNumbers };
  if (lines.some((line, index) => quantities[index]! > line.inTransit)) return { problem: W.noMoreThanInTransit };
  const arrived = lines.map((line, index) => ({ itemId: line.itemId, quantity: quantities[index]! })).filter((line) => line.quantity !== 0);
  if (arrived.length === 0) return { problem: W.atLeastOneLine };
  return { problem: null, lines: arrived };
}

/** The date a reversal starts at: today, or the event's own date when that is later. */
export function undoStartDate(eventDate: string, today: string): string {
  return eventDate > today ? eventDate : today;
}
