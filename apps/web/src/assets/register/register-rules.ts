// What the register tab shows of the engine's rows: the page's class, branch, status and
// search filters, the summary over assets in use, an asset's history as lines, and the
// result a disposal would have.
import type { AssetClass, AssetRow, HistoryItem } from "../asset-types";
import { WORDS } from "../asset-words";

export type StatusFilter = "active" | "disposed" | "all";
export const STATUS_FILTERS: readonly StatusFilter[] = ["active", "disposed", "all"];
/** The branch filter's value for rows held at no branch. */
export const NO_BRANCH = "__none__";
export const ALL = "";

export interface RegisterFilter {
  classId: string;
  branch: string;
  status: StatusFilter;
  search: string;
}

export const OPEN_FILTER: RegisterFilter = { classId: ALL, branch: ALL, status: "all", search: "" };

function inStatus(row: AssetRow, status: StatusFilter): boolean {
  if (status === "active") return row.status === "active";
  if (status === "disposed") return row.status === "disposed" || row.status === "written_off";
  return row.status !== "reversed";
}

export function statusCounts(rows: readonly AssetRow[]): Record<StatusFilter, number> {
  return {
    active: rows.filter((row) => inStatus(row, "active")).length,
    disposed: rows.filter((row) => inStatus(row, "disposed")).length,
    all: rows.filter((row) => inStatus(row, "all")).length,
  };
}

/** "Disposed" is offered only when some row left the register (or it is the chosen one). */
export function shownStatuses(counts: Record<StatusFilter, number>, chosen: StatusFilter): StatusFilter[] {
  return STATUS_FILTERS.filter((status) => status !== "disposed" || counts.disposed > 0 || chosen === "disposed");
}

export function visibleRows(rows: readonly AssetRow[], filter: RegisterFilter, branchName: (id: string) => string): AssetRow[] {
  const needle = filter.search.trim().toLowerCase();
  return rows.filter((row) => {
    if (!inStatus(row, filter.status)) return false;
    if (filter.classId && row.asset.input.classId !== filter.classId) return false;
    if (filter.branch === NO_BRANCH ? row.branch !== null : filter.branch && row.branch !== filter.branch) return false;
    if (!needle) return true;
    const { tag } = row.asset;
    const { name, serial } = row.asset.input;
    const haystack = [tag, name, serial ?? "", row.branch ? branchName(row.branch) : ""];
    return haystack.some((text) => text.toLowerCase().includes(needle));
  });
}

export interface RegisterSummary {
  count: number;
  cost: number;
  accumulated: number;
  carrying: number;
}

/** The summary card's sums, over the assets in use among the rows given. */
export function summarise(rows: readonly AssetRow[]): RegisterSummary {
  const active = rows.filter((row) => row.status === "active");
  return {
    count: active.length,
    cost: active.reduce((sum, row) => sum + row.cost, 0),
    accumulated: active.reduce((sum, row) => sum + row.accumulatedDepreciation, 0),
    carrying: active.reduce((sum, row) => sum + row.carryingAmount, 0),
  };
}

/** The branches the filter offers: those met in the rows, and "No branch" when some row has none. */
export function branchChoices(rows: readonly AssetRow[], branchName: (id: string) => string): { value: string; label: string }[] {
  const ids = [...new Set(rows.map((row) => row.branch).filter((id): id is string => id !== null))];
  const choices = ids.map((id) => ({ value: id, label: branchName(id) })).sort((a, b) => a.label.localeCompare(b.label));
  if (rows.some((row) => row.branch === null)) choices.push({ value: NO_BRANCH, label: WORDS.noBranch });
  return [{ value: ALL, label: WORDS.allBranches }, ...choices];
}

/** The policy line of a class: "Straight line · 5 years" or "Reducing balance · 25% a year". */
export function policyLabel(policy: Pick<AssetClass, "method" | "lifeMonths" | "annualRateBps">): string {
  if (policy.method === "reducing_balance") return `${WORDS.methods.reducing_balance} · ${WORDS.ratePerYear(percentText(policy.annualRateBps))}`;
  const life = policy.lifeMonths % 12 === 0 ? WORDS.years(policy.lifeMonths / 12) : WORDS.months(policy.lifeMonths);
  return `${WORDS.methods.straight_line} · ${life}`;
}

/** Basis points as a percentage without trailing zeros: 2500 → "25", 1250 → "12.5". */
export function percentText(bps: number): string {
  return String(Number((bps / 100).toFixed(2)));
}

export interface HistoryLine {
  entryId: string;
  date: string;
  kind: string;
  label: string;
  /** Cost less depreciation, minus the charge for a depreciation line; none for a move. */
  amount: number | null;
  note: string | null;
  reversed: boolean;
  undoable: boolean;
}

/**
 * One line per journal entry, newest first: a move's out and in events read as one
 * "Moved to …" line. Only the newest standing line can be undone, and not a
 * depreciation line, whose run is undone as a whole.
 */
export function historyLines(items: readonly HistoryItem[], branchName: (id: string | null) => string): HistoryLine[] {
  const byEntry = new Map<string, HistoryItem[]>();
  for (const item of items) {
    const group = byEntry.get(item.entryId);
    if (group) group.push(item);
    else byEntry.set(item.entryId, [item]);
  }
  const lines: HistoryLine[] = [];
  for (const [entryId, group] of byEntry) {
    const first = group[0]!;
    const into = group.find((item) => item.kind === "transfer_in");
    const moved = group.some((item) => item.kind === "transfer_out") || into !== undefined;
    const kind = moved ? "transfer" : first.kind;
    const label = moved
      ? WORDS.movedTo(branchName(into?.branch ?? null))
      : ((WORDS.kindLabel as Record<string, string>)[first.kind] ?? first.kind);
    const amount = first.kind === "depreciation" ? -first.depreciation : moved ? null : first.cost - first.depreciation;
    lines.push({
      entryId,
      date: first.date,
      kind,
      label,
      amount,
      note: first.kind === "depreciation" || !first.note ? null : first.note,
      reversed: group.every((item) => item.reversed),
      undoable: false,
    });
  }
  // The engine lists events oldest first, by date and then by the journal's order.
  const ordered = lines.reverse();
  const newest = ordered.find((line) => !line.reversed);
  if (newest && newest.kind !== "depreciation") newest.undoable = true;
  return ordered;
}

export interface DisposalResult {
  carrying: number;
  label: string;
  amount: number;
}

/** The summary of the disposal dialog: written off, or the gain or loss against the proceeds. */
export function disposalResult(carrying: number, writeOff: boolean, proceeds: number): DisposalResult {
  if (writeOff) return { carrying, label: WORDS.writtenOff, amount: carrying };
  const gain = proceeds - carrying;
  return { carrying, label: gain >= 0 ? WORDS.gainOnSale : WORDS.lossOnSale, amount: gain };
}

/**
 * The carrying amount on the disposal date: the asset's row in the register read at
 * that date (for its class), else the row already shown, as before the asset was posted.
 */
export function carryingOn(assetId: string, atDate: readonly AssetRow[] | undefined, shown: AssetRow): number {
  return atDate?.find((row) => row.asset.id === assetId)?.carryingAmount ?? shown.carryingAmount;
}
