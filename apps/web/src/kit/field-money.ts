// Money codecs of the record forms and the display formatter of the assistant and rewards
// screens: thin wrappers over the core's money rule with the interface's texts.
import { core } from "@/wasm/core";
import { currencyInfo, formatDay, formatLongDate, type Currency } from "./format";

export const STRICT_MONEY_MESSAGE = "Enter an amount like 1,500 or -1,500.50";

/** The largest amount the books keep: whole minor units within the engine's safe range. */
export const MAX_AMOUNT_MINOR = Number.MAX_SAFE_INTEGER;

/** What a field says of an amount past the books' limit, the limit written as `format` writes amounts. */
export function tooLargeMessage(format: (minor: number) => string): string {
  return `That amount is too large: the most an amount can be is ${format(MAX_AMOUNT_MINOR)}`;
}

const MONEY_MARKS = /(?<!\p{L})(?:kshs|ksh|kes|shs|sh|zar|ngn|usd|r)\.?(?!\p{L})|[₦$€£\s'\u2019+\-\u2212()]|\/[=-]$/giu;

/**
 * Whether text that did not read as an amount is a number past the books' limit, so
 * the field can say so rather than ask for an amount like 1,500. The whole part is
 * what stands before a final mark with one or two digits after it.
 */
export function amountTooLarge(text: string): boolean {
  const bare = text.replace(MONEY_MARKS, "");
  if (!/^\d[\d.,]*$/.test(bare)) return false;
  const decimal = /[.,](\d{1,2})$/.exec(bare);
  const whole = (decimal ? bare.slice(0, decimal.index) : bare).replace(/[.,]/g, "");
  const cents = (decimal?.[1] ?? "").padEnd(2, "0");
  return BigInt(whole + cents) > BigInt(MAX_AMOUNT_MINOR);
}

/** The refusal of typed text that is not an amount: too large, else `unreadable`. */
export function unreadableAmountMessage(text: string, unreadable: string, format: (minor: number) => string): string {
  return amountTooLarge(text) ? tooLargeMessage(format) : unreadable;
}

const FIELD_WORDS = /(?<!\p{L})(?:kshs|ksh|kes|shs|sh|zar|ngn|usd|r)\.?(?!\p{L})/giu;
const FIELD_SYMBOLS = /[₦$€£]/g;

export interface FieldMoneyCodec {
  parse(text: string, options?: { allowNegative?: boolean }): number | null;
  parseStrict(text: string, options?: { allowNegative?: boolean }): number | null;
  format(minor: number): string;
  display(minor: number): string;
  readonly currency: Currency;
}

export function fieldMoney(currency?: string | null, locale = "en-KE"): FieldMoneyCodec {
  const info = currencyInfo(currency);
  const parse = (text: string, options: { allowNegative?: boolean } = {}): number | null => {
    const trimmed = text.trim().replace(/\s*\/[=-]$/, "");
    if (!/\d/.test(trimmed)) return null;
    const bare = trimmed.replace(FIELD_WORDS, "").replace(FIELD_SYMBOLS, "").trim();
    if (/\p{L}/u.test(bare)) return null;
    let value: number;
    try {
      value = core.parseAmount(bare, info.code, { decimalSeparator: "auto" });
    } catch {
      return null;
    }
    return value < 0 && !options.allowNegative ? null : value;
  };
  const format = (minor: number) => core.formatAmount(minor, info.code, { locale, withSymbol: false });
  return {
    parse,
    // An empty field is no amount; text that cannot be read is an error the form shows.
    parseStrict(text, options) {
      if (!text.trim()) return null;
      const value = parse(text, options);
      if (value === null) throw new Error(unreadableAmountMessage(text, STRICT_MONEY_MESSAGE, format));
      return value;
    },
    format,
    display(minor) {
      const digits = format(Math.abs(minor));
      const shown = Math.abs(minor) % 10 ** info.exponent === 0 ? trimFraction(digits) : digits;
      return `${minor < 0 ? "-" : ""}${info.symbol} ${shown}`;
    },
    currency: info,
  };
}

// Drops a fraction of zeros ("1,500.00" → "1,500"), whatever the locale's decimal mark.
function trimFraction(text: string): string {
  return text.replace(/[.,]0+(?=\D*$)/, "");
}

export function formatDisplayAmount(
  minor: number,
  currency?: string | null,
  options: { locale?: string; keepZeroFraction?: boolean } = {},
): string {
  const text = core.formatAmount(minor, currencyInfo(currency).code, {
    locale: options.locale ?? "en-KE",
    withSymbol: true,
  });
  return options.keepZeroFraction ? text : trimFraction(text);
}

/** "Today", "Yesterday", else the day (never "Tomorrow": these screens look back). */
export function relativeDay(date: string, today: string, locale = "en-KE"): string {
  const text = formatDay(date, today, locale);
  return text === "Tomorrow" ? formatLongDate(date, locale) : text;
}
