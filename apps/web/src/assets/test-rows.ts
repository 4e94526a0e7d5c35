// Small register records for the rules' tests.
import type { AssetClass, AssetRow, AssetStatus, DepreciationRun } from "./asset-types";

export const computers: AssetClass = {
  id: "cls-pc",
  name: "Computers",
  method: "straight_line",
  lifeMonths: 36,
  annualRateBps: 0,
  residualBps: 0,
  costAccount: "a-cost",
  accumulatedAccount: "a-acc",
  expenseAccount: "a-exp",
  gainLossAccount: "a-gl",
};

export function row(id: string, extra: { status?: AssetStatus; classId?: string; branch?: string | null; acquired?: string; depreciatedTo?: string | null; posted?: string; cost?: number; acc?: number; name?: string; serial?: string | null } = {}): AssetRow {
  const cost = extra.cost ?? 120_000;
  const acc = extra.acc ?? 0;
  const acquired = extra.acquired ?? "2024-01-15";
  return {
    asset: {
      id,
      tag: `FA-${id}`,
      input: {
        tag: null,
        name: extra.name ?? `Laptop ${id}`,
        classId: extra.classId ?? "cls-pc",
        branch: extra.branch ?? null,
        custodianEmployee: null,
        acquisitionDate: acquired,
        cost,
        residual: null,
        openingDepreciation: 0,
        depreciatedTo: extra.depreciatedTo ?? null,
        serial: extra.serial ?? null,
        notes: null,
        opening: false,
        fundingAccount: "a-bank",
        billLineReference: null,
      },
      policy: { ...computers, id: extra.classId ?? "cls-pc" },
      residual: 0,
      postingDate: extra.posted ?? acquired,
    },
    branch: extra.branch ?? null,
    status: extra.status ?? "active",
    cost,
    accumulatedDepreciation: acc,
    carryingAmount: cost - acc,
  };
}

export function run(period: string, undone = false, total = 1000): DepreciationRun {
  return { id: `run-${period}-${undone ? "u" : "s"}`, preview: { period, date: `${period}-28`, items: [], lines: [], total }, entryId: "e", undone };
}
