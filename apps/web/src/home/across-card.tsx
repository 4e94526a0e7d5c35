// "Across the business": its one tab today, the branches, so the tab is the card's
// title. A branch's row narrows the home's cards to it; choosing it again widens them.
import { cn } from "@/kit/cn";
import { type MoneyFormatter } from "@/kit/format";
import { MOSTLY_UNASSIGNED, type BranchTable } from "./across";
import { HomeCard } from "./tile";

const NUMBER = "px-2 py-1.5 text-right tabular-nums";

function changeText(change: number | null): string {
  if (change === null) return "—";
  return `${change > 0 ? "+" : ""}${change}%`;
}

export function AcrossCard({
  table,
  money,
  chosen,
  onChoose,
}: {
  table: BranchTable;
  money: MoneyFormatter;
  chosen: string | null;
  onChoose: (branch: string | null) => void;
}) {
  const withCash = table.rows.some((row) => row.cash !== undefined);
  const withOwed = table.rows.some((row) => row.owed !== undefined);
  const headings = ["Branch", "Money in", "Money out", "Profit", "vs last month", ...(withCash ? ["Cash"] : []), ...(withOwed ? ["Owed"] : [])];
  return (
    <HomeCard tile="across" title="Branches">
      <div className="overflow-x-auto">
        <table className="w-full text-sm" aria-label="This month by branch">
          <thead>
            <tr className="text-left text-xs text-stone-500">
              {headings.map((heading, at) => (
                <th key={heading} scope="col" className={cn("px-2 py-1 font-medium", at > 0 && "text-right")}>
                  {heading}
                </th>
              ))}
            </tr>
          </thead>
          <tbody>
            {table.rows.map((row) => (
              <tr key={row.id ?? ""} className={cn("border-t border-stone-100 dark:border-stone-800", row.id !== null && row.id === chosen && "bg-emerald-50 dark:bg-emerald-950")}>
                <th scope="row" className="px-2 py-1.5 text-left font-medium">
                  {row.id === null ? (
                    row.name
                  ) : (
                    <button type="button" aria-pressed={row.id === chosen} className="hover:underline" onClick={() => onChoose(row.id === chosen ? null : row.id)}>
                      {row.name}
                    </button>
                  )}
                </th>
                <td className={NUMBER}>{money(row.moneyIn)}</td>
                <td className={NUMBER}>{money(row.moneyOut)}</td>
                <td className={NUMBER}>{money(row.profit)}</td>
                <td className={NUMBER}>{changeText(row.change)}</td>
                {withCash && <td className={NUMBER}>{row.cash === undefined ? "" : money(row.cash)}</td>}
                {withOwed && <td className={NUMBER}>{row.owed === undefined ? "" : money(row.owed)}</td>}
              </tr>
            ))}
          </tbody>
        </table>
      </div>
      {table.mostUnassigned && <p className="text-sm text-stone-500">{MOSTLY_UNASSIGNED}</p>}
    </HomeCard>
  );
}

export default AcrossCard;
