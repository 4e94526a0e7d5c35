// A stand-in engine for the books' dialog tests: each method answers from the given
// table; a method missing from it is refused as an engine without it refuses it.
import { DbError } from "@/base/db-error";
import { core as fakeCore } from "@/kit/test/fake-core";
import type { Account } from "../record/categories";

export type Answers = Record<string, (...args: never[]) => unknown>;

export function fakeDb(answers: Answers) {
  return new Proxy({} as Record<string, ReturnType<typeof vi.fn>>, {
    get(cache, method: string) {
      cache[method] ??= vi.fn(async (...args: unknown[]) => {
        const answer = answers[method];
        if (!answer) throw new DbError("Unknown database request", "INVALID_INPUT");
        return (answer as (...a: unknown[]) => unknown)(...args);
      });
      return cache[method];
    },
  });
}

export const testCore = {
  ...fakeCore,
  vatRateChoices: (pack: string) =>
    pack === "ke"
      ? [
          { class: "standard", rateBps: 1600 },
          { class: "reduced", rateBps: 800 },
        ]
      : [],
  inclusiveTax: (gross: number, rate: number) => Math.round((gross * rate) / (10_000 + rate)),
  booksToday: () => "2025-03-14",
};

export const COMPANY = {
  name: "Mama Mboga",
  currency: "KES",
  packId: "ke",
  fiscalYearStart: "01-01",
  startDate: "2025-01-01",
  lockDate: null as string | null,
};

export const acct = (id: string, name: string, type: Account["type"], role?: string): Account => ({ id, code: id, name, type, role });

export const KE_CHART: Account[] = [
  acct("1000", "Cash", "asset", "cash"),
  acct("1010", "M-PESA", "asset", "mobileMoney"),
  acct("3000", "Opening balances", "equity", "openingBalances"),
  acct("4000", "Sales", "income", "sales"),
  acct("6100", "Rent", "expense"),
];
