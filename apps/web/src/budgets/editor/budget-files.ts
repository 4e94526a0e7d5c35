// The files of a revision: the blank template, the export document (Excel or CSV) of
// its figures, and a chosen spreadsheet turned into the engine's budget grid, whose
// header, accounts and whole-number amounts the engine then checks.
import type { ExportDocument } from "@/kit";
import { financialYearLabel, fiscalMonths, type Budget, type ChartAccount } from "../budget-model";
import { WORDS } from "../budget-words";

export const MAX_IMPORT_BYTES = 4_194_304;
export const BUDGET_FILES = ".csv,.xlsx,.xls";
const ACCOUNT_CODE = "account_code";
const BRANCH = "branch";

function csvCell(text: string): string {
  return /[",\r\n]/.test(text) ? `"${text.replaceAll('"', '""')}"` : text;
}

function csvText(rows: readonly (readonly string[])[]): string {
  return rows.map((row) => row.map(csvCell).join(",")).join("\r\n") + "\r\n";
}

const byCode = (a: ChartAccount, b: ChartAccount) => a.code.localeCompare(b.code, undefined, { numeric: true });

/** budget-template-{year}.csv: every open income account, then every open expense account, with 0 in each month. */
export function budgetTemplate(budget: Pick<Budget, "year" | "fiscalStart">, accounts: readonly ChartAccount[]): { name: string; text: string } {
  const months = fiscalMonths(budget.year, budget.fiscalStart);
  const open = (type: string) => accounts.filter((account) => account.type === type && !account.archived).sort(byCode);
  const rows = [[ACCOUNT_CODE, BRANCH, ...months]];
  for (const account of [...open("income"), ...open("expense")]) rows.push([account.code, "", ...months.map(() => "0")]);
  return { name: `budget-template-${budget.year}.csv`, text: csvText(rows) };
}

/** The revision's figures: one row per account and branch holding a non-zero month, by account code then branch. */
export function budgetDocument(budget: Budget, accounts: readonly ChartAccount[]): ExportDocument {
  const months = fiscalMonths(budget.year, budget.fiscalStart);
  const byId = new Map(accounts.map((account) => [account.id, account]));
  const groups = new Map<string, { account: ChartAccount | undefined; accountId: string; branch: string | null; amounts: number[] }>();
  for (const line of budget.lines) {
    const slot = months.indexOf(line.month);
    if (slot < 0) continue;
    const key = `${line.accountId}\u0000${line.branch === null ? "" : `b${line.branch}`}`;
    let group = groups.get(key);
    if (!group) {
      group = { account: byId.get(line.accountId), accountId: line.accountId, branch: line.branch, amounts: Array<number>(12).fill(0) };
      groups.set(key, group);
    }
    group.amounts[slot]! += line.amount;
  }
  const rows = [...groups.values()]
    .filter((group) => group.amounts.some((amount) => amount !== 0))
    .sort(
      (a, b) =>
        (a.account?.code ?? a.accountId).localeCompare(b.account?.code ?? b.accountId, undefined, { numeric: true }) ||
        (a.branch === null ? (b.branch === null ? 0 : -1) : b.branch === null ? 1 : a.branch.localeCompare(b.branch)),
    )
    .map((group) => ({
      cells: [
        group.account?.code ?? group.accountId,
        group.account?.name ?? "",
        group.branch ?? "",
        ...group.amounts,
        group.amounts.reduce((total, amount) => total + amount, 0),
      ],
    }));
  const title = [budget.name, financialYearLabel(budget.year, budget.fiscalStart), WORDS.version(budget.version)].join(" ");
  return {
    kind: "report.budget",
    title,
    tables: [
      {
        title: "Budget",
        columns: [
          { label: ACCOUNT_CODE, kind: "text" },
          { label: "account", kind: "text", weight: 2 },
          { label: BRANCH, kind: "text" },
          ...months.map((month) => ({ label: month, kind: "money" as const })),
          { label: "total", kind: "money" },
        ],
        rows,
      },
    ],
  };
}

/** A file this import can't take, in a sentence for the user. */
export class BudgetFileError extends Error {}

// An amount in major units as the template's reader sees it, to minor units exactly:
// rounded half away from zero past the currency's decimals.
function minorUnits(text: string, exponent: number): string | null {
  const match = /^([+-]?)(\d*)(?:\.(\d*))?$/.exec(text);
  if (!match || (match[2] === "" && !match[3])) return null;
  const [, sign, whole, fraction = ""] = match;
  const digits = `${whole}${fraction.slice(0, exponent).padEnd(exponent, "0")}`;
  let minor = BigInt(digits === "" ? "0" : digits);
  if (Number(fraction[exponent] ?? "0") >= 5) minor += 1n;
  if (minor === 0n) return "0";
  return `${sign === "-" ? "-" : ""}${minor}`;
}

/**
 * The rows of a chosen file as the engine's budget grid: the header row is the first
 * with an account_code cell; columns are found by name in any case; rows without an
 * account code are skipped. Month cells lose spaces and commas, an empty one is 0 and a
 * number becomes minor units; anything else goes on as typed for the engine to refuse.
 */
export function gridFromRows(rows: readonly (readonly string[])[], months: readonly string[], exponent: number): string {
  const headerAt = rows.findIndex((row) => row.some((cell) => cell.trim().toLowerCase() === ACCOUNT_CODE));
  if (headerAt < 0) throw new BudgetFileError(WORDS.badHeaders);
  const header = rows[headerAt]!.map((cell) => cell.trim().toLowerCase());
  const columns = [ACCOUNT_CODE, BRANCH, ...months];
  const at = columns.map((column) => {
    const index = header.indexOf(column.toLowerCase());
    if (index < 0) throw new BudgetFileError(WORDS.missingColumn(column));
    return index;
  });
  const out: string[][] = [columns];
  for (const row of rows.slice(headerAt + 1)) {
    const cell = (index: number) => (row[index] ?? "").trim();
    const code = cell(at[0]!);
    if (code === "") continue;
    const amounts = at.slice(2).map((index) => {
      const bare = cell(index).replace(/[\s,]/g, "");
      if (bare === "") return "0";
      return minorUnits(bare, exponent) ?? cell(index);
    });
    out.push([code, cell(at[1]!), ...amounts]);
  }
  return csvText(out);
}
