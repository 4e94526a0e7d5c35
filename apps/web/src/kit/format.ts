// How every screen shows and reads money and dates. Amounts are integer minor units;
// the arithmetic is the core module's, this file holds the interface's defaults and texts.
import { PRODUCT_NAME } from "@/base/constants";
import { currencyOf, type Currency } from "@/packs/currencies";
import { core } from "@/wasm/core";

export { PRODUCT_NAME, type Currency };
export const MADE_WITH = `Made with ${PRODUCT_NAME}`;
// A build setting so test and staging builds can point their links elsewhere.
export const SITE_HOST: string = import.meta.env.VITE_SITE_HOST ?? "tavoro.app";

export const MINUS = "\u2212";

export const DEFAULT_LOCALE = "en-KE";

const PACK_LOCALES: Record<string, string> = { ke: "en-KE", za: "en-ZA", ng: "en-NG" };

export function currencyInfo(code?: string | null): Currency {
  const upper = (code ?? "").trim().toUpperCase();
  return currencyOf(upper || "KES");
}

export function localeForPack(packId?: string | null): string {
  return PACK_LOCALES[(packId ?? "").toLowerCase()] ?? DEFAULT_LOCALE;
}

function hasFraction(amount: number, exponent: number): boolean {
  return Math.abs(amount) % 10 ** exponent !== 0;
}

// The core always writes the currency's decimals; a whole amount drops them (and their separator).
function dropDecimals(text: string, exponent: number): string {
  return exponent > 0 ? text.slice(0, text.length - exponent - 1) : text;
}

export interface MoneyFormatter {
  (amount: number): string;
  digits(amount: number, exact?: boolean): string;
  exact(amount: number): string;
  plain(amount: number): string;
  parse(text: string): number | null;
  readonly currency: Currency;
  readonly locale: string;
}

export function makeMoney(currency?: string | Currency | null, locale: string = DEFAULT_LOCALE): MoneyFormatter {
  const info = typeof currency === "object" && currency !== null ? currency : currencyInfo(currency);
  const digits = (amount: number, exact = false): string => {
    const text = core.formatAmount(Math.abs(amount), info.code, { locale, withSymbol: false });
    return exact || hasFraction(amount, info.exponent) ? text : dropDecimals(text, info.exponent);
  };
  const sign = (amount: number) => (amount < 0 ? MINUS : "");
  const money = ((amount: number) => `${sign(amount)}${info.symbol} ${digits(amount)}`) as MoneyFormatter;
  return Object.assign(money, {
    digits,
    exact: (amount: number) => `${sign(amount)}${info.symbol} ${digits(amount, true)}`,
    plain: (amount: number) => core.formatAmount(amount, info.code, { locale, withSymbol: false }),
    parse: (text: string) => parsePositiveAmount(text, info.code),
    currency: info,
    locale,
  });
}

const HAS_DIGIT = /\d/;
const HAS_LETTER = /\p{L}/u;
// East African shop prices end in "/=" or "/-".
const SHOP_PRICE_END = /\s*\/[=-]$/;

function coreParse(text: string, currency: string): number | null {
  try {
    return core.parseAmount(text, currency, { decimalSeparator: "auto" });
  } catch {
    return null;
  }
}

/** A positive amount typed by a person, or null when it cannot be read. */
export function parsePositiveAmount(text: string, currency?: string | null): number | null {
  const trimmed = text.trim().replace(SHOP_PRICE_END, "");
  if (!HAS_DIGIT.test(trimmed)) return null;
  const bare = trimmed.replace(/kshs|ksh|kes|zar|ngn|usd/gi, "").replace(/r(?=\s*\d)/gi, "");
  if (HAS_LETTER.test(bare)) return null;
  const value = coreParse(bare.trim(), currencyInfo(currency).code);
  return value === null || value < 0 ? null : value;
}

// Dates are "YYYY-MM-DD" texts; read as midnight UTC and written in UTC they never move a day.
const ISO_DAY = /^\d{4}-\d{2}-\d{2}$/;

export function isIsoDay(text: string): boolean {
  if (!ISO_DAY.test(text)) return false;
  const time = Date.parse(`${text}T00:00:00Z`);
  return !Number.isNaN(time) && new Date(time).toISOString().startsWith(text);
}

function utcDate(day: string): Date {
  return new Date(`${day}T00:00:00Z`);
}

const formatters = new Map<string, Intl.DateTimeFormat>();

/** One formatter per locale and options, in UTC, kept for every day a screen writes. */
export function dateFormat(locale: string, options: Intl.DateTimeFormatOptions): Intl.DateTimeFormat {
  const key = `${locale}|${JSON.stringify(options)}`;
  let format = formatters.get(key);
  if (!format) {
    format = new Intl.DateTimeFormat(locale, { ...options, timeZone: "UTC" });
    formatters.set(key, format);
  }
  return format;
}

const DAY_MONTH_YEAR: Intl.DateTimeFormatOptions = { day: "numeric", month: "short", year: "numeric" };
const DAY_MONTH: Intl.DateTimeFormatOptions = { day: "numeric", month: "short" };

/** The one way a screen writes a day ("5 Mar 2025", or "5 Mar"); anything else is shown as it came. */
export function dayAndMonth(date: string, locale: string, withYear: boolean): string {
  if (!isIsoDay(date)) return date;
  return dayFormatter(locale, withYear).format(utcDate(date));
}

export function dayFormatter(locale = DEFAULT_LOCALE, withYear = true): Intl.DateTimeFormat {
  return dateFormat(locale, withYear ? DAY_MONTH_YEAR : DAY_MONTH);
}

export function formatDay(date: string, today: string, locale: string = DEFAULT_LOCALE): string {
  if (date === today) return "Today";
  if (isIsoDay(today) && isIsoDay(date)) {
    if (date === core.addDays(today, -1)) return "Yesterday";
    if (date === core.addDays(today, 1)) return "Tomorrow";
  }
  return dayAndMonth(date, locale, date.slice(0, 4) !== today.slice(0, 4));
}

export function formatLongDate(date: string, locale: string = DEFAULT_LOCALE): string {
  return dayAndMonth(date, locale, true);
}

export function formatMonth(month: string, locale: string = DEFAULT_LOCALE, short = false): string {
  const day = `${month.slice(0, 7)}-01`;
  if (!/^\d{4}-\d{2}$/.test(month.slice(0, 7)) || !isIsoDay(day)) return month;
  const options: Intl.DateTimeFormatOptions = short ? { month: "short" } : { month: "long", year: "numeric" };
  return dateFormat(locale, options).format(utcDate(day));
}

export function slug(text: string, maxLength = Infinity): string {
  return text
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, "-")
    .replace(/^-+|-+$/g, "")
    .slice(0, maxLength)
    .replace(/-+$/, "");
}

export function exportFileName(...parts: string[]): string {
  return [slug(PRODUCT_NAME), ...parts].join("-");
}
