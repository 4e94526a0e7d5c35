// The tax screen's reads: the facts that decide which workings apply, the periods
// and due dates of each, and a working's figure for a period, all from the query
// cache so the screens and the reminders share one read of each.
import { queryOptions, type QueryClient } from "@tanstack/react-query";
import { balancesQuery } from "@/page/shared-reads";
import { statusQuery } from "@/page/status";
import { accountsQuery, businessProfileQuery, metaQuery } from "@/books/book-reads";
import type { Account } from "@/books/record/categories";
import { PACKS } from "@/packs/packs";
import { core } from "@/wasm/core";
import { computeOption, dueDateOf, firstShownOption, type OptionFigure, type SignedBalance } from "@/workings/compute";
import { upcomingDeadlines, DEADLINE_HORIZON_DAYS, type Deadline } from "./deadlines";
import { KRA_FILINGS_META, KRA_OBLIGATIONS_META, obligationKind, readFilings, readSavedObligations, type FilingRecord, type ObligationKind } from "@/kra";
import type { TaxPackFunctions, WorkingAccount, WorkingDef } from "@/workings/pack-types";
import { periodOptions, type PeriodOption } from "@/workings/periods";
import { arrangeWorkings, type Arrangement } from "@/workings/workings";
import { readInputVatLeftOut, SECTION_F_WORKING } from "./itax/vat-book";

const RENT_TAG = "ke.rental";
const YEAR_BACK_DAYS = 364;

export interface TaxFacts {
  packId: string;
  country: string | null;
  today: string;
  booksStart: string | null;
  /** The pack's tax year starts on this month and day. */
  taxYearStart: string;
  vatRegistered: boolean;
  chart: Account[];
  /** The chart as the pack reads it. */
  accounts: WorkingAccount[];
  arrangement: Arrangement;
  filings: FilingRecord[];
}

// The pack reads an account's id, type and tax tag; the rest of the chart stays here.
function workingAccounts(accounts: readonly Account[]): WorkingAccount[] {
  return accounts.map(({ id, type, taxTag }) => ({ id, type, ...(taxTag ? { taxTag } : {}) }));
}

/** The kinds of tax on the KRA list saved for the business's PIN; null when no list is saved. */
export function kraKinds(saved: string | null): Set<ObligationKind> | null {
  const list = readSavedObligations(saved);
  return list ? new Set(list.obligations.map((obligation) => obligationKind(obligation.name))) : null;
}

// A pack without tax workings has none to show.
function packWorkings(pack: TaxPackFunctions, packId: string): WorkingDef[] {
  try {
    return pack.workings(packId);
  } catch {
    return [];
  }
}

export async function readTaxFacts(client: QueryClient, pack: TaxPackFunctions, today: string): Promise<TaxFacts | null> {
  const company = (await client.fetchQuery(statusQuery)).company;
  if (!company) return null;
  const packId = company.packId;
  const kenyan = packId === "ke";
  const meta = (key: string) => (kenyan ? client.fetchQuery(metaQuery(key)) : Promise.resolve(null));
  const yearBack = { from: core.addDays(today, -YEAR_BACK_DAYS), to: today };
  const [profile, accounts, lastYear, obligations, filings] = await Promise.all([
    client.fetchQuery(businessProfileQuery),
    client.fetchQuery(accountsQuery),
    client.fetchQuery(balancesQuery<SignedBalance[]>(yearBack)),
    meta(KRA_OBLIGATIONS_META),
    meta(KRA_FILINGS_META),
  ]);
  const rentAccounts = new Set(accounts.filter((account) => account.taxTag === RENT_TAG).map((account) => account.id));
  const vatRegistered = profile.vatRegistered === true;
  const countryPack = PACKS.find((candidate) => candidate.id === packId);
  return {
    packId,
    country: countryPack?.country ?? null,
    today,
    booksStart: company.startDate ?? null,
    taxYearStart: countryPack?.fiscalYearStart ?? "01-01",
    vatRegistered,
    chart: accounts,
    accounts: workingAccounts(accounts),
    arrangement: arrangeWorkings(packWorkings(pack, packId), {
      vatRegistered,
      hasRent: lastYear.some((balance) => rentAccounts.has(balance.accountId) && balance.signed !== 0),
      kraKinds: kraKinds(obligations),
    }),
    filings: readFilings(filings),
  };
}

export const taxFactsQuery = (client: QueryClient, pack: TaxPackFunctions, today: string) =>
  queryOptions({ queryKey: ["db", "taxFacts", today], queryFn: () => readTaxFacts(client, pack, today) });

export interface WorkingPeriods {
  working: WorkingDef;
  options: PeriodOption[];
  dueDates: (string | undefined)[];
  shown: PeriodOption;
}

export function workingPeriods(facts: TaxFacts, pack: TaxPackFunctions, working: WorkingDef, currentSuffix?: string): WorkingPeriods {
  const options = periodOptions(working.periodKind, {
    today: facts.today,
    fiscalYearStart: facts.taxYearStart,
    booksStart: facts.booksStart,
    currentSuffix,
  });
  const dueDates = options.map((option) => dueDateOf(pack.working, working.id, option.full));
  const shown = firstShownOption(options, dueDates, facts.today) ?? options[0]!;
  return { working, options, dueDates, shown };
}

export const figureQuery = (client: QueryClient, pack: TaxPackFunctions, facts: TaxFacts, working: WorkingDef, option: PeriodOption) =>
  queryOptions({
    queryKey: ["db", "taxFigure", working.id, option.period.from, option.period.to, facts.booksStart],
    queryFn: async (): Promise<OptionFigure> =>
      computeOption(
        {
          accounts: facts.accounts,
          booksStart: facts.booksStart,
          compute: pack.working,
          readBalances: (segment) => client.fetchQuery(balancesQuery<SignedBalance[]>(segment)),
          ...(working.id === SECTION_F_WORKING ? { inputVatLeftOut: await readInputVatLeftOut(client, option.period) } : {}),
        },
        working,
        option,
      ),
  });

/** The returns due within the horizon and those missed within it, for reminders elsewhere in the page. */
export async function readUpcomingDeadlines(
  client: QueryClient,
  pack: TaxPackFunctions,
  today: string,
  horizonDays = DEADLINE_HORIZON_DAYS,
): Promise<Deadline[]> {
  const facts = await client.fetchQuery(taxFactsQuery(client, pack, today));
  if (!facts) return [];
  return upcomingDeadlines(
    {
      applying: facts.arrangement.applying,
      optionsOf: (working) => workingPeriods(facts, pack, working).options,
      dueDateOf: (working, option) => dueDateOf(pack.working, working.id, option.full),
      filings: facts.filings,
    },
    today,
    horizonDays,
  );
}
