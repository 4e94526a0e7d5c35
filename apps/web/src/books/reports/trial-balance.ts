// The trial balance as the screen shows and exports it: the core builds it from the
// chart and the engine's signed balances, so no sum is worked out here. The shapes the
// core's statement builders take are made here once for the trial balance, the
// statements and the accountant pack alike.
import { core, type AccountType, type BalanceMap, type ReportAccountInput, type TrialBalance } from "@/wasm/core";
import type { ExportDocument } from "@/kit";

export interface ChartAccount {
  id: string;
  code: string;
  name: string;
  type: AccountType;
}

/** An account's balance as the engine's `balances` answers it: debit positive, credit negative. */
export interface SignedBalance {
  accountId: string;
  signed: number;
}

/** The engine's balances as the core's statement builders take them. */
export function balanceMap(balances: readonly SignedBalance[]): BalanceMap {
  const map: BalanceMap = {};
  for (const balance of balances) map[balance.accountId] = balance.signed;
  return map;
}

/** The chart as the core's statement builders take it: the screens' extra members are left behind. */
export const reportChart = (accounts: readonly ReportAccountInput[]): ReportAccountInput[] =>
  accounts.map(({ id, code, name, type }) => ({ id, code, name, type }));

export function buildTrialBalance(accounts: readonly ChartAccount[], balances: readonly SignedBalance[]): TrialBalance {
  return core.trialBalanceFromBalances(reportChart(accounts), balanceMap(balances));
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
