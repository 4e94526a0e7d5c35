// The three asset reports as tables: the register by class, the depreciation schedule
// and the movements of a period.
import type { AssetClass, AssetMovement, AssetRow, DepreciationPreview } from "../asset-types";
import { WORDS } from "../asset-words";

export interface RegisterClassLine {
  classId: string;
  name: string;
  inUse: number;
  cost: number;
  accumulated: number;
  carrying: number;
}

function classNames(classes: readonly AssetClass[], rows: readonly AssetRow[]): { order: string[]; names: Map<string, string> } {
  const names = new Map<string, string>();
  const order: string[] = [];
  const note = (id: string, name: string) => {
    if (names.has(id)) return;
    names.set(id, name);
    order.push(id);
  };
  for (const c of classes) if (c.id) note(c.id, c.name);
  for (const row of rows) note(row.asset.input.classId, row.asset.policy.name);
  return { order, names };
}

/** Per class: assets in use, and the sums over every row that was not cancelled; empty classes left out. */
export function registerByClass(classes: readonly AssetClass[], rows: readonly AssetRow[]): { lines: RegisterClassLine[]; total: RegisterClassLine } {
  const { order, names } = classNames(classes, rows);
  const total: RegisterClassLine = { classId: "", name: WORDS.total, inUse: 0, cost: 0, accumulated: 0, carrying: 0 };
  const lines: RegisterClassLine[] = [];
  for (const classId of order) {
    const kept = rows.filter((row) => row.asset.input.classId === classId && row.status !== "reversed");
    if (kept.length === 0) continue;
    const line: RegisterClassLine = {
      classId,
      name: names.get(classId)!,
      inUse: kept.filter((row) => row.status === "active").length,
      cost: kept.reduce((sum, row) => sum + row.cost, 0),
      accumulated: kept.reduce((sum, row) => sum + row.accumulatedDepreciation, 0),
      carrying: kept.reduce((sum, row) => sum + row.carryingAmount, 0),
    };
    lines.push(line);
    total.inUse += line.inUse;
    total.cost += line.cost;
    total.accumulated += line.accumulated;
    total.carrying += line.carrying;
  }
  return { lines, total };
}

export interface ScheduleTable {
  classes: { id: string; name: string }[];
  months: { period: string; byClass: Record<string, number>; total: number }[];
  totals: Record<string, number>;
  total: number;
}

/** One row per month, one column per class with items (the classes' order first, then others). */
export function scheduleTable(previews: readonly DepreciationPreview[], classes: readonly AssetClass[], rows: readonly AssetRow[]): ScheduleTable {
  const { order, names } = classNames(classes, rows);
  const seen = new Set(previews.flatMap((preview) => preview.items.map((item) => item.classId)));
  const ids = [...order.filter((id) => seen.has(id)), ...[...seen].filter((id) => !names.has(id))];
  const totals: Record<string, number> = Object.fromEntries(ids.map((id) => [id, 0]));
  let total = 0;
  const months = previews.map((preview) => {
    const byClass: Record<string, number> = Object.fromEntries(ids.map((id) => [id, 0]));
    for (const item of preview.items) {
      byClass[item.classId] = (byClass[item.classId] ?? 0) + item.amount;
      totals[item.classId] = (totals[item.classId] ?? 0) + item.amount;
    }
    total += preview.total;
    return { period: preview.period, byClass, total: preview.total };
  });
  return { classes: ids.map((id) => ({ id, name: names.get(id) ?? WORDS.other })), months, totals, total };
}

export type MovementFigure = "opening" | "additions" | "depreciation" | "disposals" | "transfers" | "closing";
export const MOVEMENT_FIGURES: readonly MovementFigure[] = ["opening", "additions", "depreciation", "disposals", "transfers", "closing"];

export interface MovementLine {
  key: string;
  label: string;
  figures: Record<MovementFigure, number>;
}

/** Depreciation and disposals shown as amounts taken off. */
function signed(movement: AssetMovement): Record<MovementFigure, number> {
  return {
    opening: movement.opening,
    additions: movement.additions,
    depreciation: -movement.depreciation,
    disposals: -movement.disposals,
    transfers: movement.transfers,
    closing: movement.closing,
  };
}

function add(into: Record<MovementFigure, number>, from: Record<MovementFigure, number>) {
  for (const figure of MOVEMENT_FIGURES) into[figure] += from[figure];
}

const zero = (): Record<MovementFigure, number> => ({ opening: 0, additions: 0, depreciation: 0, disposals: 0, transfers: 0, closing: 0 });

/** Movements by class (by the class in the register at the period's end) or by asset, with a total; all-zero rows dropped. */
export function movementTable(
  movements: readonly AssetMovement[],
  rowsAtEnd: readonly AssetRow[],
  classes: readonly AssetClass[],
  grouping: "class" | "asset",
): { lines: MovementLine[]; total: MovementLine } {
  const kept = movements.filter((m) => MOVEMENT_FIGURES.some((figure) => m[figure] !== 0));
  const rowOf = new Map(rowsAtEnd.map((row) => [row.asset.id, row]));
  const total: MovementLine = { key: "total", label: WORDS.total, figures: zero() };
  const lines: MovementLine[] = [];
  if (grouping === "asset") {
    for (const m of kept) {
      const row = rowOf.get(m.assetId);
      const line = { key: m.assetId, label: row ? `${row.asset.input.name} · ${row.asset.tag}` : m.assetId, figures: signed(m) };
      lines.push(line);
      add(total.figures, line.figures);
    }
    return { lines, total };
  }
  const { order, names } = classNames(classes, rowsAtEnd);
  const groups = new Map<string, MovementLine>();
  for (const m of kept) {
    const classId = rowOf.get(m.assetId)?.asset.input.classId ?? "";
    const line = groups.get(classId) ?? { key: classId || "other", label: (classId && names.get(classId)) || WORDS.other, figures: zero() };
    add(line.figures, signed(m));
    add(total.figures, signed(m));
    groups.set(classId, line);
  }
  for (const id of order) if (groups.has(id)) lines.push(groups.get(id)!);
  if (groups.has("")) lines.push(groups.get("")!);
  return { lines, total };
}
