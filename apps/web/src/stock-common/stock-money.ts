// The book's money as the stock forms write and read it: the formatter, and a reader
// that gives null for an empty field and undefined for text that is not money.
import { useMemo } from "react";
import { fieldMoney, localeForPack, makeMoney, type MoneyFormatter } from "@/kit";
import { useFrame } from "@/page/frame-context";
import type { MoneyReader } from "./item-rules";

export function useStockMoney(): { money: MoneyFormatter; readMoney: MoneyReader; locale: string } {
  const frame = useFrame();
  const locale = localeForPack(frame.packId);
  const currency = frame.status?.company?.currency ?? null;
  return useMemo(() => {
    const codec = fieldMoney(currency, locale);
    return { money: makeMoney(currency, locale), readMoney: (text: string) => (text.trim() ? (codec.parse(text) ?? undefined) : null), locale };
  }, [currency, locale]);
}
