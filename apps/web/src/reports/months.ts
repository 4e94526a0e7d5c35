// Month by month: the engine's monthly totals as the chart and the table read them, and
// their file.
import { formatMonth, type ExportDocument } from "@/kit";

export interface MonthlyTotal {
  month: string;
  moneyIn: number;
  moneyOut: number;
  income: number;
  expenses: number;
}

export const isQuietYear = (months: readonly MonthlyTotal[]) =>
  months.every((month) => month.income === 0 && month.expenses === 0 && month.moneyIn === 0 && month.moneyOut === 0);

export function monthByMonthDoc(months: readonly MonthlyTotal[], head: { from: string; to: string; subtitle: string; filters?: string; locale?: string }): ExportDocument {
  const title = "Month by month";
  return {
    kind: "report.monthByMonth",
    title,
    subtitle: head.subtitle,
    from: head.from,
    to: head.to,
    ...(head.filters ? { filters: head.filters } : {}),
    tables: [
      {
        title,
        columns: [
          { label: "Month", kind: "text", weight: 2 },
          ...["Money in", "Money out", "Earned", "Spent", "Profit"].map((label) => ({ label, kind: "money" as const, weight: 1.3 })),
        ],
        rows: months.map((month) => ({
          cells: [formatMonth(month.month, head.locale), month.moneyIn, month.moneyOut, month.income, month.expenses, month.income - month.expenses],
        })),
      },
    ],
  };
}
