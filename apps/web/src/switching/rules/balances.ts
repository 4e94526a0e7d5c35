// The balances each old account brings, the documents still open on the day of
// the balances, and the monthly history journals.
import { byDateThenNumber, type SwitchBook } from "./merge";
import { accountFinder, byCodeThenName, normalName } from "./names";
import type { SwitchAccountKind, SwitchAccountRole, SwitchDocument } from "./switch-file";

export interface BalanceLine {
  key: string;
  code?: string;
  name: string;
  amount: number;
  kind?: SwitchAccountKind;
  role?: SwitchAccountRole;
}
export type BalanceBasis = "report" | "opening" | "transactions" | "none";

function lineAdder() {
  const lines = new Map<string, BalanceLine>();
  return {
    lines,
    add(line: Omit<BalanceLine, "amount">, amount: number) {
      const kept = lines.get(line.key);
      if (kept) kept.amount += amount;
      else lines.set(line.key, { ...line, amount });
    },
  };
}

function describe(account: { key: string; code?: string; name: string; kind?: SwitchAccountKind; role?: SwitchAccountRole }) {
  return { key: account.key, code: account.code, name: account.name, kind: account.kind, role: account.role };
}

/** One line per old account: the trial balance's, or opening balances plus the journals up to the day. */
export function switchBalanceLines(book: SwitchBook, balancesDate: string): { lines: BalanceLine[]; basis: BalanceBasis } {
  const finder = accountFinder(book.accounts);
  const adder = lineAdder();
  let basis: BalanceBasis;
  if (book.balances.length > 0 && !book.opening) {
    basis = "report";
  } else if (book.balances.length > 0 || book.transactions.length > 0) {
    basis = book.balances.length > 0 ? "opening" : "transactions";
    for (const transaction of book.transactions) {
      if (transaction.date > balancesDate) continue;
      for (const line of transaction.lines) {
        const account = finder.find(line.account);
        adder.add(account ? describe(account) : { key: line.account, name: line.account }, line.amount);
      }
    }
  } else {
    return { lines: [], basis: "none" };
  }
  for (const balance of book.balances) {
    const account = finder.findLine(balance);
    adder.add(account ? describe(account) : { key: balance.key, code: balance.code, name: balance.name }, balance.amount);
  }
  const lines = [...adder.lines.values()].filter((line) => line.amount !== 0).sort(byCodeThenName);
  return { lines, basis };
}

function addDays(day: string, days: number): string {
  const date = new Date(`${day}T00:00:00Z`);
  date.setUTCDate(date.getUTCDate() + days);
  return date.toISOString().slice(0, 10);
}

/** The book's documents, with those the bill-wise amounts of receivable and payable ledgers make. */
export function switchOpenDocuments(book: SwitchBook, balancesDate: string): SwitchDocument[] {
  const finder = accountFinder(book.accounts);
  const groups = new Map<string, { party: string; reference: string; sum: number; date?: string; dueDays?: number }>();
  for (const allocation of book.allocations) {
    if (allocation.date && allocation.date > balancesDate) continue;
    const key = `${allocation.party}\u0000${normalName(allocation.reference)}`;
    let group = groups.get(key);
    if (!group) {
      group = { party: allocation.party, reference: allocation.reference, sum: 0 };
      groups.set(key, group);
    }
    group.sum += allocation.amount;
    group.date ??= allocation.billDate || allocation.date || undefined;
    group.dueDays ??= allocation.dueDays;
  }
  const made: SwitchDocument[] = [];
  for (const group of groups.values()) {
    if (group.sum === 0) continue;
    const account = finder.find(group.party);
    if (account?.role !== "receivables" && account?.role !== "payables") continue;
    const date = group.date ?? balancesDate;
    const side: SwitchDocument["side"] =
      account.role === "receivables" ? (group.sum > 0 ? "invoice" : "customerCredit") : group.sum < 0 ? "bill" : "supplierCredit";
    const amount = Math.abs(group.sum);
    made.push({
      side,
      number: group.reference,
      contact: account.name,
      date,
      dueDate: group.dueDays !== undefined && group.dueDays > 0 ? addDays(date, group.dueDays) : undefined,
      total: amount,
      outstanding: amount,
    });
  }
  return [...book.documents, ...made].sort(byDateThenNumber);
}

/** The months (YYYY-MM) that have journals on or before the day, earliest first. */
export function historyMonths(book: SwitchBook, balancesDate: string): string[] {
  const months = new Set<string>();
  for (const transaction of book.transactions) if (transaction.date <= balancesDate) months.add(transaction.date.slice(0, 7));
  return [...months].sort();
}

export interface HistoryJournal {
  date: string;
  memo: string;
  lines: { accountId: string; amount: number }[];
}
export interface MonthlyHistory {
  journals: HistoryJournal[];
  /** Months whose sums do not come to zero, left out. */
  unbalanced: string[];
  /** Old accounts named in the months that have no account of these books. */
  unmapped: string[];
}

function monthEnd(month: string): string {
  const [year, number] = month.split("-").map(Number);
  return new Date(Date.UTC(year!, number!, 0)).toISOString().slice(0, 10);
}

function nextMonth(month: string): string {
  const [year, number] = month.split("-").map(Number);
  return new Date(Date.UTC(year!, number!, 1)).toISOString().slice(0, 7);
}

/** The old accounts the journals of the history months name. */
export function historyAccounts(book: SwitchBook, firstMonth: string, balancesDate: string): BalanceLine[] {
  const finder = accountFinder(book.accounts);
  const seen = new Map<string, BalanceLine>();
  for (const transaction of book.transactions) {
    if (transaction.date < `${firstMonth}-01` || transaction.date > balancesDate) continue;
    for (const line of transaction.lines) {
      const account = finder.find(line.account);
      const described = account ? describe(account) : { key: line.account, name: line.account };
      if (!seen.has(described.key)) seen.set(described.key, { ...described, amount: 0 });
    }
  }
  return [...seen.values()];
}

/** One journal per month from the first month to the day: each mapped account's sum of the month. */
export function monthlyHistoryJournals(
  book: SwitchBook,
  firstMonth: string,
  balancesDate: string,
  accountFor: (oldKey: string) => string | undefined,
  label: string,
): MonthlyHistory {
  const finder = accountFinder(book.accounts);
  const sums = new Map<string, Map<string, number>>();
  const unmapped = new Set<string>();
  const first = `${firstMonth}-01`;
  for (const transaction of book.transactions) {
    if (transaction.date < first || transaction.date > balancesDate) continue;
    const month = transaction.date.slice(0, 7);
    let monthSums = sums.get(month);
    if (!monthSums) sums.set(month, (monthSums = new Map()));
    for (const line of transaction.lines) {
      const account = finder.find(line.account);
      const accountId = accountFor(account?.key ?? line.account);
      if (!accountId) {
        unmapped.add(account?.name ?? line.account);
        continue;
      }
      monthSums.set(accountId, (monthSums.get(accountId) ?? 0) + line.amount);
    }
  }
  const journals: HistoryJournal[] = [];
  const unbalanced: string[] = [];
  const lastMonth = balancesDate.slice(0, 7);
  for (let month = firstMonth; month <= lastMonth; month = nextMonth(month)) {
    const monthSums = sums.get(month);
    if (!monthSums) continue;
    const lines = [...monthSums]
      .filter(([, amount]) => amount !== 0)
      .map(([accountId, amount]) => ({ accountId, amount }))
      .sort((a, b) => (a.accountId < b.accountId ? -1 : a.accountId > b.accountId ? 1 : 0));
    if (lines.reduce((sum, line) => sum + line.amount, 0) !== 0) {
      unbalanced.push(month);
      continue;
    }
    if (lines.length < 2) continue;
    const end = monthEnd(month);
    journals.push({ date: end < balancesDate ? end : balancesDate, memo: `${label}: ${month}`, lines });
  }
  return { journals, unbalanced, unmapped: [...unmapped] };
}
