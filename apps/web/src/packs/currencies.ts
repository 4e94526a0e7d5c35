// The interface's currency table: how a currency is shown by its code. Kept apart
// from the packs' data so money formatting does not carry every chart template.

export interface Currency {
  code: string;
  /** Decimal places: minor units per major unit is 10 to this power. */
  exponent: number;
  symbol: string;
}

const CURRENCIES: Readonly<Record<string, Currency>> = {
  KES: { code: "KES", exponent: 2, symbol: "KSh" },
  NGN: { code: "NGN", exponent: 2, symbol: "₦" },
  USD: { code: "USD", exponent: 2, symbol: "$" },
  ZAR: { code: "ZAR", exponent: 2, symbol: "R" },
};

/** The table's entry; any other code shows with two decimals and itself as its symbol. */
export function currencyOf(code: string): Currency {
  return (Object.hasOwn(CURRENCIES, code) ? CURRENCIES[code] : undefined) ?? { code, exponent: 2, symbol: code };
}
