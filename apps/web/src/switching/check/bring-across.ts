// Bringing the books across: the new accounts the user asked for are created,
// the account map is saved for next time, and one import is sent; the run's
// reconciliation is read when the import made a run.
import { type HistoryJournal, type BalanceLine } from "../rules/balances";
import { type AccountMap, type ChartAccount, mapKey, NEW, nextAccountMap, planNewAccounts, ACCOUNT_MAP_KEY } from "../rules/accounts";
import { buildSwitchImportInput, shouldReplaceOpening, type SwitchImportInput, type SwitchOpeningEntry } from "../rules/input";
import type { SwitchBook } from "../rules/merge";
import type { SwitchDocument } from "../rules/switch-file";
import type { SwitchImportResult, SwitchReconciliation } from "../switch-records";

export interface SwitchEngine {
  createAccount(input: { code: string; name: string; type: string; role?: string }): Promise<{ id: string }>;
  setMeta(key: string, value: string): Promise<unknown>;
  importSwitch(input: SwitchImportInput): Promise<SwitchImportResult>;
  switchReconciliation(runId: string): Promise<SwitchReconciliation>;
}

export interface BringAcrossPlan {
  book: SwitchBook;
  lines: readonly BalanceLine[];
  choices: Readonly<Record<string, string>>;
  chart: readonly ChartAccount[];
  savedMap: AccountMap;
  firstDay: string;
  balancesDate: string;
  documents: readonly SwitchDocument[];
  /** Built once the new accounts exist, from each old key's account. */
  history: ((accountOf: (key: string) => string | undefined) => HistoryJournal[]) | null;
  opening: readonly SwitchOpeningEntry[];
  replaceTicked: boolean;
}

export interface BringAcrossOutcome {
  result: SwitchImportResult;
  reconciliation: SwitchReconciliation | null;
  /** Why the reconciliation could not be read; the import itself stands. */
  reconciliationError: string | null;
}

/**
 * `onCreated` hears of each account as it is made, so that a later failure
 * leaves the choice on the account that now exists instead of making it twice.
 */
export async function bringAcross(
  plan: BringAcrossPlan,
  engine: SwitchEngine,
  onCreated: (key: string, accountId: string) => void = () => {},
): Promise<BringAcrossOutcome> {
  // Planned whole first: a full code range stops everything before any account is made.
  const planned = planNewAccounts(plan.lines, plan.choices, plan.chart);
  const accounts = new Map<string, string>();
  for (const [key, choice] of Object.entries(plan.choices)) if (choice !== NEW) accounts.set(key, choice);
  for (const account of planned) {
    const created = await engine.createAccount({ code: account.code, name: account.name, type: account.type, ...(account.role ? { role: account.role } : {}) });
    accounts.set(account.key, created.id);
    onCreated(account.key, created.id);
  }
  const accountOf = (key: string) => accounts.get(key);

  const run: AccountMap = {};
  for (const [key, id] of accounts) run[mapKey(plan.book.system, key)] = id;
  try {
    await engine.setMeta(ACCOUNT_MAP_KEY, JSON.stringify(nextAccountMap(plan.savedMap, run)));
  } catch {
    // The map only speeds up the next time; the import does not wait on it.
  }

  const input = buildSwitchImportInput({
    book: plan.book,
    firstDay: plan.firstDay,
    balancesDate: plan.balancesDate,
    replaceOpening: shouldReplaceOpening(plan.replaceTicked, plan.opening),
    lines: plan.lines,
    accountOf,
    documents: plan.documents,
    history: plan.history ? plan.history(accountOf) : [],
  });
  const result = await engine.importSwitch(input);
  if (!result.runId) return { result, reconciliation: null, reconciliationError: null };
  try {
    return { result, reconciliation: await engine.switchReconciliation(result.runId), reconciliationError: null };
  } catch (error) {
    return { result, reconciliation: null, reconciliationError: error instanceof Error ? error.message : String(error) };
  }
}
