// Which tabs of a workbook are the cash book: the main tab, and the tabs that share its
// header and so are read with it.
import type { CashBookMapping, CashBookTab } from "@/wasm/importers";

/** How far down a tab its header row is looked for. */
export const HEADER_SEARCH_ROWS = 30;

const filled = (row: readonly string[]) => row.some((cell) => cell.trim() !== "");

export const filledRows = (tab: CashBookTab) => tab.rows.filter(filled).length;

/**
 * The main tab: among tabs with rows, the first one a mapping is found for, else the one
 * with the most rows; null when no tab has a row.
 */
export function mainTab(tabs: readonly CashBookTab[], mappingOf: (tab: CashBookTab) => CashBookMapping | null): { index: number; mapping: CashBookMapping | null } | null {
  let most = -1;
  for (const [index, tab] of tabs.entries()) {
    if (filledRows(tab) === 0) continue;
    const mapping = mappingOf(tab);
    if (mapping) return { index, mapping };
    if (most < 0 || filledRows(tab) > filledRows(tabs[most]!)) most = index;
  }
  return most < 0 ? null : { index: most, mapping: null };
}

const filledCells = (row: readonly string[]) => row.filter((cell) => cell.trim() !== "").length;

/**
 * The main tab's header: the mapping's header row, else the first of its first rows
 * with the most cells filled (a title above the columns fills one).
 */
export function headerIndexOf(tab: CashBookTab, mapping: CashBookMapping | null): number {
  if (mapping) return mapping.headerRow;
  let best = 0;
  tab.rows.slice(0, HEADER_SEARCH_ROWS).forEach((row, at) => {
    if (filledCells(row) > filledCells(tab.rows[best] ?? [])) best = at;
  });
  return best;
}

export interface TabChoice {
  index: number;
  name: string;
  rows: number;
  sameColumns: boolean;
}

/** Every tab with rows, each saying whether its first rows hold the main header. */
export function tabChoices(tabs: readonly CashBookTab[], main: number, signature: string, signatureOf: (row: string[]) => string): TabChoice[] {
  const choices: TabChoice[] = [];
  for (const [index, tab] of tabs.entries()) {
    const rows = filledRows(tab);
    if (rows === 0) continue;
    const sameColumns = index === main || (signature !== "" && tab.rows.slice(0, HEADER_SEARCH_ROWS).some((row) => filled(row) && signatureOf(row) === signature));
    choices.push({ index, name: tab.name, rows, sameColumns });
  }
  return choices;
}
