// What every payroll screen formats with: money and dates in the book's locale, the money
// field codec, today, and the engine's sentence for a refusal.
import { useMemo } from "react";
import { fieldMoney, formatLongDate, localeForPack, makeMoney, type FieldMoneyCodec, type MoneyFormatter } from "@/kit";
import { useFrame } from "@/page/frame-context";
import { WORDS } from "../payroll-words";

export interface PayrollFormat {
  today: string;
  money: MoneyFormatter;
  codec: FieldMoneyCodec;
  day: (date: string) => string;
  /** A figure of a reply, or "Hidden" where the reply left it out. */
  figure: (value: unknown) => string;
}

export function usePayrollFormat(): PayrollFormat {
  const frame = useFrame();
  const locale = localeForPack(frame.packId);
  const currency = frame.status?.company?.currency ?? null;
  return useMemo(() => {
    const money = makeMoney(currency, locale);
    return {
      today: frame.today,
      money,
      codec: fieldMoney(currency, locale),
      day: (date: string) => formatLongDate(date, locale),
      figure: (value: unknown) => (typeof value === "number" && Number.isFinite(value) ? money(value) : WORDS.hidden),
    };
  }, [currency, locale, frame.today]);
}
