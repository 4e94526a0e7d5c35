// The cash book import's moves between steps that read the books or the file: reading
// the chosen tabs, what the check says of the books' start, the opening balances offer
// after an import, and the monthly summary's own way in.
import type { ImportStatementResult } from "@/bank/import/result";
import type { Account, Company, OpeningBalancesOffer } from "@/books";
import { db } from "@/engine/client";
import { formatLongDate } from "@/kit";
import { liveOpenings, startDateTools, startMoveProblem } from "@/onboarding/start-move";
import { core } from "@/wasm/core";
import { importersSheetSignature, type CashBookMapping, type Currency, type DateOrder } from "@/wasm/importers";
import { automaticPlans, categoryGroups, groupTotals, NONE, signedAmount, totalsOf, type Plans } from "./category-plan";
import { startPlan } from "./check-rules";
import type { MonthlyRead, ReadBook, Stage } from "./flow-stage";
import { monthlyJournals, monthlyRows, monthlySignFromCategory, monthlySwitchInput, monthStart } from "./monthly";
import { sheetCall, type SheetFile } from "./read-sheet-file";
import { rememberChoices, resolvePlans, type CashBookEngine } from "./save-cashbook";
import { sidesTurned } from "./sheet-mapping";
import { rememberingKeys } from "./sheet-tasks";
import { readSheetCategories, readSheetMappings, rememberSheetMapping, SHEET_CATEGORIES_META, SHEET_MAPPINGS_META, type SheetCategories } from "./sheet-memory";
import { monthlyStart, OPENING_HINT, OPENING_SAVE, openingQuestion, MONTHLY_MEMO, NOT_NOW } from "./texts";

// A screen asks a category's key of every row it sums: the module is asked once a name.
export const keyOf = rememberingKeys();

async function readMeta(key: string): Promise<string | null> {
  try {
    return ((await db.getMeta(key)) as string | null) ?? null;
  } catch {
    return null;
  }
}

export const savedMappings = async () => readSheetMappings(await readMeta(SHEET_MAPPINGS_META));
export const savedCategories = async () => readSheetCategories(await readMeta(SHEET_CATEGORIES_META));

/** Remembers the mapping under the main tab's header; a failure only means asking again. */
export async function rememberMapping(sheet: SheetFile, mapping: CashBookMapping): Promise<void> {
  try {
    const signature = importersSheetSignature(sheet.tabs[sheet.main]!.rows[mapping.headerRow] ?? []);
    await db.setMeta(SHEET_MAPPINGS_META, JSON.stringify(rememberSheetMapping(await savedMappings(), signature, mapping)));
  } catch {
    // The columns are asked again next time; the import goes on.
  }
}

/** The engine of the import's writes. */
export const cashBookEngine: CashBookEngine = {
  updateCompany: (input) => db.updateCompany(input),
  createAccount: (input) => db.createAccount(input) as Promise<{ id: string }>,
  getMeta: (key) => db.getMeta(key) as Promise<string | null>,
  setMeta: (key, value) => db.setMeta(key, value),
  importStatement: (input) => db.importStatement(input) as Promise<ImportStatementResult>,
};

/** The chosen tabs read with the mapping and their categories grouped, in the cash book's worker. */
export async function readBook(
  sheet: SheetFile,
  chosen: number[],
  mapping: CashBookMapping,
  context: { currency: Currency; dateOrder: DateOrder; accounts: readonly Account[]; remembered: SheetCategories },
): Promise<ReadBook> {
  const { book, groups } = await sheetCall("readBook", chosen, mapping, context.currency, { mainTab: sheet.tabs[sheet.main]!.name, dateOrder: context.dateOrder });
  const plans = automaticPlans(groups, { signFromCategory: book.signFromCategory, accounts: context.accounts, remembered: context.remembered, keyOf });
  return { chosen, mapping, book, groups, plans };
}

/** The columns step again, asking which way the chosen sides go: as chosen, offered first, or the way the balance runs. */
export const sidesAsked = (sheet: SheetFile, chosen: number[], mapping: CashBookMapping): Stage => ({
  at: "columns",
  sheet,
  chosen,
  mapping: { ...mapping, sidesUntold: true },
  balanceWay: sidesTurned(mapping),
});

/** Whether the read rows go to the categories step: a category column and a row with a category. */
export const asksCategories = (read: ReadBook) => read.mapping.category !== undefined && read.book.hasCategory;

function problemFor(start: string | null, openings: Awaited<ReturnType<typeof liveOpenings>>, today: string, locale: string) {
  return (date: string) => startMoveProblem(date, start, openings, startDateTools(today), locale);
}

export async function checkStage(sheet: SheetFile, read: ReadBook, company: Company, today: string, locale: string): Promise<Stage> {
  const start = company.startDate;
  const openings = start ? await liveOpenings(start) : [];
  const plan = await startPlan(read.book.range?.from ?? null, start, (day) => sheetCall("rowsBefore", day), problemFor(start, openings, today, locale));
  return { at: "check", sheet, read, startPlan: plan, start };
}

export const rowTotals = (read: ReadBook) => groupTotals(read.groups, read.plans, read.book.signFromCategory);

/**
 * The opening balances step, when the books have an opening balances account, a start
 * and no opening entry: filled with the sheet's opening balance on the chosen account
 * when the first row is on the start.
 */
export async function openingOffer(read: ReadBook, accountId: string, locale: string): Promise<OpeningBalancesOffer | null> {
  const [company, accounts] = await Promise.all([db.company() as Promise<Company | null>, db.listAccounts() as Promise<Account[]>]);
  const start = company?.startDate;
  if (!start || !accounts.some((account) => account.role === "openingBalances" && !account.archived)) return null;
  if ((await liveOpenings(start)).length > 0) return null;
  const first = read.book.range?.from ?? null;
  const opening = read.book.opening;
  const prefill = first === start && opening !== null && opening >= 0 ? { [accountId]: opening } : undefined;
  return {
    description: openingQuestion(formatLongDate(core.addDays(start, -1), locale)),
    hint: OPENING_HINT,
    submitLabel: OPENING_SAVE,
    skipLabel: NOT_NOW,
    ...(prefill ? { prefill } : {}),
  };
}

export function readMonthly(summary: MonthlyRead["summary"], accounts: readonly Account[], remembered: SheetCategories): MonthlyRead {
  const rows = monthlyRows(summary);
  const signFromCategory = monthlySignFromCategory(summary);
  const groups = categoryGroups(rows, keyOf);
  const plans = automaticPlans(groups, { signFromCategory, accounts, remembered, keyOf });
  return { summary, rows, signFromCategory, groups, plans };
}

export const monthlyTotals = (monthly: MonthlyRead) =>
  totalsOf(monthly.rows.map((row) => signedAmount(row, monthly.plans, monthly.signFromCategory, keyOf)));

export const monthsOf = (monthly: { rows: readonly { month: string }[] }) => [...new Set(monthly.rows.map((row) => row.month))].sort();

export async function monthlyCheckStage(sheet: SheetFile, monthly: MonthlyRead, company: Company, today: string, locale: string): Promise<Stage> {
  const first = monthStart(monthsOf(monthly)[0]!);
  const start = company.startDate;
  let startNote: { text: string; refused: boolean } | null = null;
  if (!start || first < start) {
    const openings = start ? await liveOpenings(start) : [];
    const problem = problemFor(start, openings, today, locale)(first);
    startNote = problem ? { text: problem, refused: true } : { text: monthlyStart(formatLongDate(first, locale)), refused: false };
  }
  return { at: "monthlyCheck", sheet, monthly, startNote };
}

/** Brings the months in; null when no month makes an entry. */
export async function importMonthly(monthly: MonthlyRead, plans: Plans, accounts: readonly Account[], moneyAccountId: string, company: Company, today: string) {
  const resolved = await resolvePlans(monthly.groups, plans, accounts, keyOf, cashBookEngine);
  await rememberChoices(cashBookEngine, resolved);
  const journals = monthlyJournals({
    rows: monthly.rows,
    accountOf: (category) => (plans[keyOf(category)]?.choice === NONE ? null : (resolved[keyOf(category)] ?? null)),
    plans,
    signFromCategory: monthly.signFromCategory,
    keyOf,
    moneyAccountId,
    today,
    memo: MONTHLY_MEMO,
  });
  if (journals.length === 0) return null;
  const result = (await db.importSwitch(monthlySwitchInput(journals, company.startDate))) as { journals: { added: number; already: number } };
  return { added: result.journals.added, already: result.journals.already };
}
