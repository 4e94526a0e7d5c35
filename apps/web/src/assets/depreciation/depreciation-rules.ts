// The depreciation tab's figures: the overrides that are sent, the items table by asset
// or by class, and the runs panel.
import type { AssetClass, AssetRow, DepreciationItem, DepreciationOverride, DepreciationPreview, DepreciationRun } from "../asset-types";
import { WORDS } from "../asset-words";
import { standingRuns } from "../months";

export interface OverrideDraft {
  amount: number | null;
  note: string;
}

/** Only overrides with a note and an amount of 0 or more are sent, the note trimmed. */
export function overridesToSend(drafts: Readonly<Record<string, OverrideDraft>>): DepreciationOverride[] {
  const sent: DepreciationOverride[] = [];
  for (const [assetId, draft] of Object.entries(drafts)) {
    const note = draft.note.trim();
    if (!note || draft.amount === null || !Number.isFinite(draft.amount) || draft.amount < 0) continue;
    sent.push({ assetId, amount: draft.amount, note });
  }
  return sent.sort((a, b) => a.assetId.localeCompare(b.assetId));
}

export function isChanged(item: DepreciationItem): boolean {
  return item.amount !== item.calculated || !!item.note;
}

export function chargedCount(preview: DepreciationPreview): number {
  return preview.items.filter((item) => item.amount !== 0).length;
}

export interface ClassLine {
  classId: string;
  name: string;
  count: number;
  calculated: number;
  amount: number;
}

/** The items summed per class, sorted by class name; a class met only in the rows is named by the asset's copy. */
export function byClass(items: readonly DepreciationItem[], classes: readonly AssetClass[], rows: readonly AssetRow[]): ClassLine[] {
  const names = new Map<string, string>();
  for (const row of rows) if (row.asset.policy.id) names.set(row.asset.policy.id, row.asset.policy.name);
  for (const c of classes) if (c.id) names.set(c.id, c.name);
  const lines = new Map<string, ClassLine>();
  for (const item of items) {
    const line = lines.get(item.classId) ?? { classId: item.classId, name: names.get(item.classId) ?? item.classId, count: 0, calculated: 0, amount: 0 };
    line.count += 1;
    line.calculated += item.calculated;
    line.amount += item.amount;
    lines.set(item.classId, line);
  }
  return [...lines.values()].sort((a, b) => a.name.localeCompare(b.name));
}

/** Newest month first, undone after standing within a month, at most 36. */
export function runsPanel(runs: readonly DepreciationRun[]): DepreciationRun[] {
  return [...runs]
    .sort((a, b) => (a.preview.period === b.preview.period ? Number(a.undone) - Number(b.undone) : a.preview.period < b.preview.period ? 1 : -1))
    .slice(0, 36);
}

/** The standing run of a month, when it is recorded. */
export function runOf(runs: readonly DepreciationRun[], month: string): DepreciationRun | undefined {
  return standingRuns(runs).find((run) => run.preview.period === month);
}

/** Whether a standing run exists after this month: its undo waits for theirs. */
export function laterRunStands(runs: readonly DepreciationRun[], month: string): boolean {
  return standingRuns(runs).some((run) => run.preview.period > month);
}

/** The latest standing run, the only one the runs panel offers to undo. */
export function latestRun(runs: readonly DepreciationRun[]): DepreciationRun | undefined {
  return standingRuns(runs).reduce<DepreciationRun | undefined>((latest, run) => (!latest || run.preview.period > latest.preview.period ? run : latest), undefined);
}

/** An engine refusal that names the books' closing dates gets a link to them. */
export function mentionsClosing(message: string): boolean {
  return /locked up to|closed up to/i.test(message);
}

export function missingWarning(missing: readonly string[], label: (month: string) => string): string | null {
  if (missing.length === 0) return null;
  if (missing.length === 1) return WORDS.oneMissing(label(missing[0]!));
  return WORDS.manyMissing(missing.length, label(missing[0]!), label(missing.at(-1)!));
}

/** The months the month picker offers: 24 months ago to this month, newest first. */
export function pickerMonths(thisMonth: string, shift: (month: string, n: number) => string): string[] {
  return Array.from({ length: 25 }, (_, i) => shift(thisMonth, -i));
}
