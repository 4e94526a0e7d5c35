// Each working with its periods and the figure of the period shown first, read once
// for the list, the cards and the footnote alike.
import { useMemo } from "react";
import { useQueries, useQueryClient } from "@tanstack/react-query";
import type { OptionFigure } from "@/workings/compute";
import type { TaxPackFunctions, WorkingDef } from "@/workings/pack-types";
import { figureQuery, workingPeriods, type TaxFacts, type WorkingPeriods } from "./tax-data";

export interface WorkingRow extends WorkingPeriods {
  figure: OptionFigure | undefined;
  loading: boolean;
}

export function useWorkingRows(facts: TaxFacts | null | undefined, pack: TaxPackFunctions, workings: readonly WorkingDef[]): WorkingRow[] {
  const client = useQueryClient();
  const periods = useMemo(() => (facts ? workings.map((working) => workingPeriods(facts, pack, working)) : []), [facts, pack, workings]);
  const figures = useQueries({
    queries: periods.map((row) => ({ ...figureQuery(client, pack, facts!, row.working, row.shown), enabled: !!facts })),
  });
  return periods.map((row, index) => ({ ...row, figure: figures[index]?.data, loading: figures[index]?.isPending ?? true }));
}

/** Some working rests on rules not yet checked for today's period, or has no rules for it. */
export function unverifiedToday(facts: TaxFacts, pack: TaxPackFunctions): boolean {
  return facts.arrangement.applying.some((working) => {
    const current = workingPeriods(facts, pack, working).options.find((option) => option.current);
    if (!current) return false;
    try {
      return pack.working(working.id, { accounts: facts.accounts, entries: [], settings: {}, period: current.period }).usesUnverifiedRules;
    } catch {
      return true;
    }
  });
}
