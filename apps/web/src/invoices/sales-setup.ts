// What every sales screen reads first: the company and its money formatter, the book's
// today, whether it charges VAT and at which rates, and the accounts.
import { useQuery } from "@tanstack/react-query";
import { useMemo } from "react";
import { useBookClock, useBookToday } from "@/page/book-today";
import { businessProfileQuery, companyQuery, moneyAccounts, type Account, type Company } from "@/books";
import { accountsQuery } from "@/books/book-reads";
import { vatSettings } from "@/books/record/vat";
import { formatLongDate, formatStampText, localeForPack, makeMoney, type MoneyFormatter } from "@/kit";
import { core } from "@/wasm/core";
import { DEFAULT_TERMS_DAYS, vatChoices, type VatChoice } from "./sales-rules";
import type { Contact } from "./sales-types";

export interface SalesSetup {
  company: Company;
  money: MoneyFormatter;
  locale: string;
  today: string;
  vatRegistered: boolean;
  businessTaxId: string | null;
  businessPhone: string | null;
  /** The M-PESA till number customers pay into. */
  tillNumber: string | null;
  vat: VatChoice[];
  accounts: Account[];
  /** Where a customer's payment can go: the cash, bank and mobile-money accounts. */
  moneyPlaces: Account[];
  formatDate: (date: string) => string;
  /** A stored time, such as when KRA signed, in the book's zone. */
  formatStamp: (stamp: string) => string;
  dueFor: (issueDate: string, customer: Contact | null) => string;
}

/** The set-up, or the read that is still pending or failed. */
export function useSalesSetup(): { setup: SalesSetup | null; error: unknown; pending: boolean } {
  const company = useQuery(companyQuery);
  const profile = useQuery(businessProfileQuery);
  const accounts = useQuery(accountsQuery);
  const today = useBookToday();
  const clock = useBookClock();
  const setup = useMemo((): SalesSetup | null => {
    if (!company.data || !profile.data || !accounts.data || !today) return null;
    const locale = localeForPack(company.data.packId);
    const settings = vatSettings({ packId: company.data.packId, vatRegistered: profile.data.vatRegistered === true, today });
    return {
      company: company.data,
      money: makeMoney(company.data.currency, locale),
      locale,
      today,
      vatRegistered: settings.registered,
      businessTaxId: profile.data.taxId ?? null,
      businessPhone: profile.data.phone ?? null,
      tillNumber: profile.data.tillNumber ?? null,
      vat: vatChoices(settings.classes),
      accounts: accounts.data,
      moneyPlaces: moneyAccounts(accounts.data),
      formatDate: (date) => formatLongDate(date, locale),
      formatStamp: (stamp) => formatStampText(stamp, clock, locale),
      dueFor: (issueDate, customer) => core.addDays(issueDate, customer && customer.paymentTermsDays > 0 ? customer.paymentTermsDays : DEFAULT_TERMS_DAYS),
    };
  }, [company.data, profile.data, accounts.data, today, clock]);
  const reads = [company, profile, accounts];
  return { setup, error: reads.find((read) => read.isError)?.error ?? null, pending: reads.some((read) => read.isPending) };
}
