// What the stock import screens need of the open book: its today, its VAT rates of
// the day, its money and whether its item prices include VAT.
import { useQuery } from "@tanstack/react-query";
import { useMemo } from "react";
import { businessProfileQuery, companyQuery, metaQuery } from "@/books/book-reads";
import { currencyInfo, localeForPack, makeMoney, type MoneyFormatter } from "@/kit";
import { useBookToday } from "@/page/book-today";
import { stockVat } from "@/stock-common/tax-classes";
import type { BookVat } from "./item-rows";

export interface StockBook {
  today: string;
  /** Standard rate 0: not VAT registered. */
  vat: BookVat;
  money: MoneyFormatter;
  exponent: number;
  locale: string;
  /** A shop's item prices include VAT. */
  bookIncludesVat: boolean;
}

export function useStockBook(): StockBook {
  const today = useBookToday();
  const company = useQuery(companyQuery).data ?? null;
  const profile = useQuery(businessProfileQuery).data ?? null;
  const businessType = useQuery(metaQuery("business.type")).data ?? null;
  const vat: BookVat = useMemo(() => {
    const { standardBps, reducedBps } = stockVat(company?.packId ?? null, profile?.vatRegistered === true, today);
    return { standardBps, reducedBps };
  }, [company?.packId, profile?.vatRegistered, today]);
  const currency = currencyInfo(company?.currency);
  const locale = localeForPack(company?.packId);
  return { today, vat, money: makeMoney(currency, locale), exponent: currency.exponent, locale, bookIncludesVat: businessType === "shop" };
}
