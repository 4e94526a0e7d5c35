// The book's money as the till shows, reads and types it back, and as the receipt prints it.
import { useMemo } from "react";
import { fieldMoney, makeMoney } from "@/kit";

export interface TillMoney {
  /** With the currency symbol, for the screen. */
  format: (minor: number) => string;
  /** A typed amount in minor units, or null when it doesn't read. */
  parse: (text: string) => number | null;
  /** Digits with decimals and no symbol: a field's text, and the receipt's figures. */
  input: (minor: number) => string;
}

export function useTillMoney(currency: string | null | undefined, locale: string): TillMoney {
  return useMemo(() => {
    const codec = fieldMoney(currency, locale);
    return { format: makeMoney(currency, locale), parse: (text: string) => codec.parse(text), input: (minor: number) => codec.format(minor) };
  }, [currency, locale]);
}
