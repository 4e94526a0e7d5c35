// Which "Across the business" tab shows, remembered on this device per business, and
// the budget its budget tab reads: the newest approved version, of this year or last,
// whose financial year holds today.
import { useState } from "react";
import { activeBusinessId } from "@/device/businesses";
import { core } from "@/wasm/core";
import type { AcrossTab } from "./home-model";

export const acrossTabKey = (businessId: string) => `tavoro.home.acrossTab:${businessId}`;

export interface BudgetVersion {
  id: string;
  year: number;
  version: number;
  status: string;
  /** The month and day its financial year starts, such as "07-01". */
  fiscalStart: string;
}

/** A financial year starting on `fiscalStart` of `year`, to the day before it comes round again. */
export function budgetYear(budget: Pick<BudgetVersion, "year" | "fiscalStart">): { from: string; to: string } {
  const from = `${String(budget.year).padStart(4, "0")}-${budget.fiscalStart}`;
  const next = `${String(budget.year + 1).padStart(4, "0")}-${budget.fiscalStart}`;
  return { from, to: core.addDays(next, -1) };
}

export function approvedBudgetToday(budgets: readonly BudgetVersion[], today: string): BudgetVersion | null {
  const thisYear = Number(today.slice(0, 4));
  const covering = budgets.filter((budget) => {
    if (budget.status !== "approved" || (budget.year !== thisYear && budget.year !== thisYear - 1)) return false;
    const year = budgetYear(budget);
    return year.from <= today && today <= year.to;
  });
  return covering.sort((a, b) => b.year - a.year || b.version - a.version)[0] ?? null;
}

function readTab(key: string): string | null {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

/** The chosen tab while it is one of those shown, else the first of them. */
export function useAcrossTab(available: readonly AcrossTab[]): [AcrossTab | undefined, (tab: AcrossTab) => void] {
  const key = acrossTabKey(activeBusinessId());
  const [stored, setStored] = useState<string | null>(() => readTab(key));
  const choose = (tab: AcrossTab) => {
    setStored(tab);
    try {
      localStorage.setItem(key, tab);
    } catch {
      // A browser that keeps nothing still shows the tab chosen.
    }
  };
  const tab = available.find((candidate) => candidate === stored) ?? available[0];
  return [tab, choose];
}
