// Reports the book's pending stock movements to KRA, oldest first, one at a time.
// One item's movements reach KRA in their order: once a movement of an item is held
// back or refused, the item's later movements wait for a later pass.
import type { EtimsStockMoveInput, EtimsStockMoveResult, StockMoveKind } from "./agent-records";
import { PASSING_WORDS, toEtimsApiError } from "./errors";

export interface PendingMove {
  id: string;
  itemId: string;
  kind: string;
  date: string;
  quantity: number;
  unitCost: number;
  balance: number;
  /** "elsewhere": recorded on another device of the book, which reports it, so KRA takes it once. */
  kraHold?: "elsewhere" | null;
}

export interface StockItemRow {
  id: string;
  key: string;
  name: string;
}

export interface StockMapping {
  key: string;
  itemClassCode: string;
  packagingUnit: string;
  quantityUnit: string;
  taxType: string;
  itemCode: string | null;
}

export interface StockPassDeps {
  now(): number;
  pendingMoves(): Promise<PendingMove[]>;
  items(): Promise<StockItemRow[]>;
  mappings(): Promise<StockMapping[]>;
  setEtims(id: string, state: "pending" | "sent" | "failed", error: string | null): Promise<void>;
  setItemCode(key: string, code: string): Promise<void>;
  stockMove(input: EtimsStockMoveInput): Promise<EtimsStockMoveResult>;
}

export interface StockPassReport {
  sent: number;
  failed: number;
  nextRunAt: number | null;
}

const REPORTED_KINDS: ReadonlySet<string> = new Set(["import", "purchase", "return_in", "adjust_in", "sale", "return_out", "discard", "adjust_out"]);
export const STOCK_RETRY_MS = 300_000;
const REFUSED = "KRA didn't accept this stock movement.";

export const unmappedMessage = (name: string) => `Choose what ${name} is on eTIMS (Settings → eTIMS invoices) to send it to KRA.`;

export async function runStockPass(deps: StockPassDeps, etimsOn: () => Promise<boolean>): Promise<StockPassReport> {
  const report: StockPassReport = { sent: 0, failed: 0, nextRunAt: null };
  const moves = (await deps.pendingMoves()).filter((move) => !move.kraHold);
  if (moves.length === 0 || !(await etimsOn())) return report;
  const [items, mappings] = await Promise.all([deps.items(), deps.mappings()]);
  const itemById = new Map(items.map((item) => [item.id, item]));
  const mappingByKey = new Map(mappings.map((mapping) => [mapping.key, { ...mapping }]));
  const heldBack = new Set<string>();

  for (const move of moves) {
    if (heldBack.has(move.itemId)) continue;
    const item = itemById.get(move.itemId);
    if (!item) continue;
    const mapping = mappingByKey.get(item.key);
    if (!REPORTED_KINDS.has(move.kind) || !mapping || !mapping.itemClassCode) {
      heldBack.add(move.itemId);
      await deps.setEtims(move.id, "pending", unmappedMessage(item.name));
      continue;
    }
    try {
      const result = await deps.stockMove({
        ref: move.id,
        kind: move.kind as StockMoveKind,
        date: move.date,
        lines: [
          {
            name: item.name,
            itemClassCode: mapping.itemClassCode,
            packagingUnit: mapping.packagingUnit,
            quantityUnit: mapping.quantityUnit,
            taxType: mapping.taxType,
            quantity: move.quantity,
            unitPrice: move.unitCost,
            balance: move.balance,
            ...(mapping.itemCode ? { itemCode: mapping.itemCode } : {}),
          },
        ],
      });
      // The item code is kept before the movement is marked sent: were the page to
      // close between the two, the movement goes again (the agent answers it once per
      // reference) and the code is not lost.
      const first = result.itemCodes?.[0];
      if (!mapping.itemCode && first) {
        await deps.setItemCode(item.key, first);
        mapping.itemCode = first;
      }
      await deps.setEtims(move.id, "sent", null);
      report.sent += 1;
    } catch (failure) {
      const error = toEtimsApiError(failure);
      if (error.code !== "rejected") {
        report.nextRunAt = PASSING_WORDS.has(error.code) ? deps.now() + STOCK_RETRY_MS : null;
        return report;
      }
      heldBack.add(move.itemId);
      await deps.setEtims(move.id, "failed", error.message.trim() || REFUSED);
      report.failed += 1;
    }
  }
  return report;
}
