// The trial balance as the screen shows and exports it: the core builds it from the
// chart and the engine's signed balances, so no sum is worked out here.
import { core, type AccountType, type TrialBalance } from "@/wasm/core";
import type { ExportDocument } from "@/kit";

export interface ChartAccount {
  id: string;
  code: string;
  name: string;
  type: AccountType;
}

export interface SignedBalance {
  accountId: string;
  signed: number;
}

export function buildTrialBalance(accounts: readonly ChartAccount[], balances: readonly SignedBalance[]): TrialBalance {
  const map: Record<string, number> = {};
  for (const balance of balances) map[balance.accountId] = balance.signed;
  return core.trialBalanceFromBalances(
    accounts.map(({ id, code, name, type }) => ({ id, code, name, type })),
    map,
  );
}

export interface TrialBalanceExportContext {
  to: string;
  longDate: string;
  filters: string;
}

export function trialBalanceDocument(trial: TrialBalance, ctx: TrialBalanceExportContext): ExportDocument {
  return {
    kind: "report.trialBalance",
    title: "Trial balance",
    subtitle: `As at ${ctx.longDate}`,
    to: ctx.to,
    ...(ctx.filters ? { filters: ctx.filters } : {}),
    tables: [
      {
        title: "Trial balance",
        columns: [
          { label: "Code", kind: "text", weight: 1 },
          { label: "Account", kind: "text", weight: 4 },
          { label: "Debit", kind: "money", weight: 1.5 },
          { label: "Credit", kind: "money", weight: 1.5 },
        ],
        rows: [
          ...trial.rows.map((row) => ({ cells: [row.code, row.name, row.debit || null, row.credit || null] })),
          { cells: ["Totals", null, trial.totalDebit, trial.totalCredit], style: "total" as const },
        ],
      },
    ],
  };
}
