// The payroll choices of "What was it for?" in a Kenyan book's money out: what the pay
// runs still owe (everyone's net pay, one employee's, a statutory liability or a
// deduction account) and a salary advance to each employee in service. A choice is
// saved through payroll, never as a plain expense, so net pay is not booked twice.
import type { MoneyFormatter, PickerGroup } from "@/kit";
import { formatDayText } from "@/kit/day-format";
import { GROUP_LABELS, type Account } from "./categories";

/** A row of `payrollDue`: what a run (or, without one, a month's remittance) still owes one payee. */
export interface PayrollDueRow {
  runId: string | null;
  period: string;
  /** The run's period, as its label reads. */
  label: string;
  dueDate: string;
  payee: { kind: string; employeeId?: string; liability?: string; accountId?: string };
  name: string;
  outstanding: number;
}

export interface AdvanceEmployee {
  id: string;
  data: { name: string; active?: boolean; endDate?: string | null };
}

export type PayrollChoice =
  | { key: string; kind: "settle"; label: string; description: string; owed: number; runId: string | null; period: string; payee: PayrollDueRow["payee"] }
  | { key: string; kind: "advance"; label: string; description: string; owed: null; employeeId: string };

export const PAYROLL_KEY = "payroll:";
export const isPayrollChoice = (categoryId: string) => categoryId.startsWith(PAYROLL_KEY);

const PAYEES_PAID_HERE = new Set(["everyone", "employee", "liability", "account"]);

function dueLabel(row: PayrollDueRow): string {
  if (row.payee.kind === "everyone") return `Net pay, everyone · ${row.label}`;
  if (row.payee.kind === "employee") return `Net pay · ${row.name}`;
  return `${row.name} · ${row.label}`;
}

/** Every choice, what the runs owe first (in the engine's order), then one advance per employee in service. */
export function payrollChoices(dues: readonly PayrollDueRow[], employees: readonly AdvanceEmployee[], money: MoneyFormatter, today: string): PayrollChoice[] {
  const choices: PayrollChoice[] = [];
  for (const row of dues) {
    if (row.outstanding <= 0 || !PAYEES_PAID_HERE.has(row.payee.kind)) continue;
    const payeeKey = row.payee.employeeId ?? row.payee.liability ?? row.payee.accountId ?? row.payee.kind;
    const owed = money(row.outstanding);
    choices.push({
      key: `${PAYROLL_KEY}due:${row.runId ?? row.period}:${row.payee.kind}:${payeeKey}`,
      kind: "settle",
      label: dueLabel(row),
      description: row.payee.kind === "employee" ? `${row.label} · ${owed} owed` : `${owed} owed · due ${formatDayText(row.dueDate, money.locale, false)}`,
      owed: row.outstanding,
      runId: row.runId,
      period: row.period,
      payee: row.payee,
    });
  }
  for (const employee of employees) {
    const left = employee.data.endDate && employee.data.endDate < today;
    if (employee.data.active === false || left) continue;
    choices.push({ key: `${PAYROLL_KEY}advance:${employee.id}`, kind: "advance", label: `Salary advance · ${employee.data.name}`, description: "Recovered from the next pay", owed: null, employeeId: employee.id });
  }
  return choices;
}

/** The picker's groups with the choices in "Payroll", made right after "Business costs" when the chart has none. */
export function withPayrollChoices(groups: readonly PickerGroup[], choices: readonly PayrollChoice[]): PickerGroup[] {
  if (choices.length === 0) return [...groups];
  const options = choices.map((choice) => ({ value: choice.key, label: choice.label, description: choice.description, keywords: ["payroll", "salary", "net pay"] }));
  const label = GROUP_LABELS.payroll;
  const at = groups.findIndex((group) => group.label === label);
  if (at >= 0) return groups.map((group, n) => (n === at ? { ...group, options: [...options, ...group.options] } : group));
  const costs = groups.findIndex((group) => group.label === GROUP_LABELS.costs);
  const out = [...groups];
  out.splice(costs >= 0 ? costs + 1 : out.length, 0, { label, options });
  return out;
}

/** Paying a run's net pay as the Salaries expense would book it twice: the run's choice to switch to, and the words. */
export function salariesWarning(category: Pick<Account, "role"> | undefined, choices: readonly PayrollChoice[], dues: readonly PayrollDueRow[], money: MoneyFormatter): { text: string; key: string } | null {
  if (category?.role !== "salaries") return null;
  const row = dues.find((due) => due.runId && due.payee.kind === "everyone" && due.outstanding > 0);
  const choice = row && choices.find((candidate) => candidate.kind === "settle" && candidate.runId === row.runId && candidate.payee.kind === "everyone");
  if (!row || !choice) return null;
  return { text: `${money(row.outstanding)} net pay is still owed for ${row.label}. Paying it as Salaries books it twice.`, key: choice.key };
}

/** A payment above what is owed is kept only with a note saying why. */
export function overOwedProblem(choice: PayrollChoice | undefined, amount: number | null, note: string, money: MoneyFormatter): string | null {
  if (!choice || choice.owed === null || amount === null || amount <= choice.owed || note.trim() !== "") return null;
  return `Above the ${money(choice.owed)} owed. Add a note.`;
}
