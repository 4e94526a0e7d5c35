// "Across the business": the branches side by side, the people and their pay, and the
// budget's overspends, as tabs remembered per business. With one tab there is no
// choice, and the tab is the card's title. A branch's row narrows the home's cards to
// it; choosing it again widens them.
import { Link } from "@tanstack/react-router";
import { cn } from "@/kit/cn";
import { formatDayText } from "@/kit/day-format";
import { type MoneyFormatter } from "@/kit/format";
import { Tabs } from "@/kit/ui/controls";
import { MOSTLY_UNASSIGNED, type BranchTable } from "./across";
import { plural, type AcrossTab } from "./home-model";
import { overBudget, type BudgetLineRow } from "./queue";
import { HomeCard } from "./tile";

const NUMBER = "px-2 py-1.5 text-right tabular-nums";
const LINK = "text-sm text-emerald-800 underline-offset-4 hover:underline dark:text-emerald-400";
export const OVERSPENDS_SHOWN = 3;

export const TAB_TITLES: Readonly<Record<AcrossTab, string>> = { branches: "Branches", people: "People", budget: "Budget" };

function changeText(change: number | null): string {
  if (change === null) return "—";
  return `${change > 0 ? "+" : ""}${change}%`;
}

function BranchesTab({ table, money, chosen, onChoose }: { table: BranchTable; money: MoneyFormatter; chosen: string | null; onChoose: (branch: string | null) => void }) {
  const withCash = table.rows.some((row) => row.cash !== undefined);
  const withOwed = table.rows.some((row) => row.owed !== undefined);
  const headings = ["Branch", "Money in", "Money out", "Profit", "vs last month", ...(withCash ? ["Cash"] : []), ...(withOwed ? ["Owed"] : [])];
  return (
    <>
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
    </>
  );
}

/** The people tab's figures; a figure left out is not known (or not the user's to see). */
export interface PeopleFigures {
  staff: number;
  payday?: string | null;
  lastNet?: number | null;
  advancesOut?: number;
  outToday?: readonly { id: string; name: string }[];
}

function PeopleTab({ people, money }: { people: PeopleFigures; money: MoneyFormatter }) {
  if (people.staff === 0) {
    return (
      <div className="flex flex-col items-start gap-1 text-sm">
        <p className="text-stone-600">No staff yet.</p>
        <Link to="/payroll" search={{ tab: "employees" } as never} className={LINK}>
          Add your team
        </Link>
      </div>
    );
  }
  const facts = [
    `${people.staff} staff`,
    ...(people.payday ? [`Payday ${formatDayText(people.payday, money.locale, false)}`] : []),
    ...(typeof people.lastNet === "number" && people.lastNet > 0 ? [`Last net pay ${money(people.lastNet)}`] : []),
    ...(people.advancesOut ? [`Advances out ${money(people.advancesOut)}`] : []),
  ];
  return (
    <div className="flex flex-col gap-2 text-sm">
      <ul className="flex flex-wrap gap-x-4 gap-y-1" aria-label="Staff and pay">
        {facts.map((fact) => (
          <li key={fact} className="tabular-nums">
            {fact}
          </li>
        ))}
      </ul>
      {people.outToday && (
        <div>
          <div className="text-xs uppercase tracking-wide text-stone-500">Out today</div>
          <p>{people.outToday.length === 0 ? "Everyone's in today." : people.outToday.map((person) => person.name).join(", ")}</p>
        </div>
      )}
    </div>
  );
}

export interface BudgetFigures {
  id: string;
  lines: readonly BudgetLineRow[];
}

function BudgetTab({ budget, money }: { budget: BudgetFigures; money: MoneyFormatter }) {
  const over = overBudget(budget.lines);
  return (
    <div className="flex flex-col gap-2 text-sm">
      {over.length === 0 ? (
        <p className="text-stone-600">Spending is within budget.</p>
      ) : (
        <>
          <p className="text-stone-600">{`${over.length} ${plural(over.length, "line", "lines")} over budget`}</p>
          <ul className="flex flex-col gap-1" aria-label="Largest overspends">
            {over.slice(0, OVERSPENDS_SHOWN).map(({ line, percent }) => (
              <li key={line.accountId} className="flex items-center gap-3">
                <span className="min-w-0 flex-1 truncate">{line.name}</span>
                <span className="tabular-nums text-stone-600">{`${money(line.actual)} of ${money(line.budget)}`}</span>
                <span className="w-14 text-right tabular-nums text-rose-700">{`+${percent}%`}</span>
              </li>
            ))}
          </ul>
        </>
      )}
      <Link to={"/budgets/$id" as never} params={{ id: budget.id } as never} className={cn(LINK, "self-start")}>
        Open budget
      </Link>
    </div>
  );
}

export interface AcrossCardProps {
  /** The tabs that have something to show, in the lens's order. */
  tabs: AcrossTab[];
  tab: AcrossTab;
  onTab: (tab: AcrossTab) => void;
  money: MoneyFormatter;
  branches?: { table: BranchTable; chosen: string | null; onChoose: (branch: string | null) => void };
  people?: PeopleFigures;
  budget?: BudgetFigures;
}

export function AcrossCard({ tabs, tab, onTab, money, branches, people, budget }: AcrossCardProps) {
  const body = (id: AcrossTab) => {
    if (id === "branches" && branches) return <BranchesTab {...branches} money={money} />;
    if (id === "people" && people) return <PeopleTab people={people} money={money} />;
    if (id === "budget" && budget) return <BudgetTab budget={budget} money={money} />;
    return null;
  };
  const only = tabs.length === 1 ? tabs[0] : undefined;
  if (only) {
    return (
      <HomeCard tile="across" title={TAB_TITLES[only]}>
        {body(only)}
      </HomeCard>
    );
  }
  return (
    <HomeCard tile="across" title="Across the business">
      <Tabs listLabel="Across the business" items={tabs.map((id) => ({ id, label: TAB_TITLES[id], content: body(id) }))} selectedId={tab} onSelect={(id) => onTab(id as AcrossTab)} />
    </HomeCard>
  );
}

export default AcrossCard;
