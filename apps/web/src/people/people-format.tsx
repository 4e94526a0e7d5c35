// What every people screen formats with: money and dates in the book's locale, the money
// field codec and today.
import { useMemo } from "react";
import { fieldMoney, formatLongDate, formatMonth, localeForPack, makeMoney, type FieldMoneyCodec, type MoneyFormatter } from "@/kit";
import { useFrame } from "@/page/frame-context";

export interface PeopleFormat {
  today: string;
  money: MoneyFormatter;
  codec: FieldMoneyCodec;
  day: (date: string) => string;
  /** A month "YYYY-MM" as its name and year. */
  month: (month: string) => string;
}

export function usePeopleFormat(): PeopleFormat {
  const frame = useFrame();
  const locale = localeForPack(frame.packId);
  const currency = frame.status?.company?.currency ?? null;
  return useMemo(
    () => ({ today: frame.today, money: makeMoney(currency, locale), codec: fieldMoney(currency, locale), day: (date: string) => formatLongDate(date, locale), month: (month: string) => formatMonth(month, locale) }),
    [currency, locale, frame.today],
  );
}
