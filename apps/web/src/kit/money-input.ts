// The interface's own reader of typed and imported amounts (opening balances, spreadsheet
// imports): it accepts the local ways of writing money and refuses anything ambiguous.

export interface MoneyInputOptions {
  exponent?: number;
  allowNegative?: boolean;
}

const CURRENCY_MARK = String.raw`(?:kshs|ksh|kes|shs|sh|zar|ngn|usd|r|\$|₦|€|£|n)\.?`;
const LEADING_MARK = new RegExp(`^${CURRENCY_MARK}\\s*`, "i");
const TRAILING_MARK = new RegExp(String.raw`\s*(?:${CURRENCY_MARK}|\/=|\/-)$`, "i");
const SIGNS = "-\u2212+";
const IGNORED = /[ \u00A0\u202F\u2009'\u2019]/g;

interface Signed {
  text: string;
  negative: boolean;
  signed: boolean;
}

function takeSigns(start: Signed): Signed | null {
  let { text, negative, signed } = start;
  for (let pass = 0; pass < 2; pass += 1) {
    const first = text.charAt(0);
    if (first && SIGNS.includes(first)) {
      if (signed) return null;
      signed = true;
      negative = first !== "+";
      text = text.slice(1).trimStart();
    }
    text = text.replace(LEADING_MARK, "");
  }
  text = text.replace(TRAILING_MARK, "");
  if (text.endsWith("-")) {
    if (signed) return null;
    signed = true;
    negative = true;
    text = text.slice(0, -1).trimEnd();
  }
  return { text, negative, signed };
}

function decimalSeparator(text: string, exponent: number): string | null {
  const lastComma = text.lastIndexOf(",");
  const lastDot = text.lastIndexOf(".");
  if (lastComma >= 0 && lastDot >= 0) return lastComma > lastDot ? "," : ".";
  const mark = lastComma >= 0 ? "," : lastDot >= 0 ? "." : null;
  if (!mark) return null;
  const once = text.indexOf(mark) === text.lastIndexOf(mark);
  const after = text.slice(text.lastIndexOf(mark) + 1);
  // "1.500" is fifteen hundred where amounts carry two decimals.
  const looksGrouped = after.length === 3 && exponent < 3;
  return once && !looksGrouped ? mark : null;
}

function wholeDigits(whole: string, decimal: string | null): string | null {
  if (!/[.,]/.test(whole)) return whole;
  const marks = new Set(whole.replace(/\d/g, ""));
  if (marks.size !== 1 || (decimal !== null && marks.has(decimal))) return null;
  const groups = whole.split(/[.,]/);
  const [first, ...rest] = groups;
  if (!first || first.length > 3 || rest.some((group) => group.length !== 3)) return null;
  return groups.join("");
}

/** Minor units of a typed amount, or null when the text is not clearly one amount. */
export function parseMoneyInput(input: string, options: MoneyInputOptions = {}): number | null {
  const exponent = options.exponent ?? 2;
  let text = input.trim();
  if (!text) return null;
  let start: Signed = { text, negative: false, signed: false };
  if (text.startsWith("(") && text.endsWith(")")) {
    start = { text: text.slice(1, -1).trim(), negative: true, signed: true };
  }
  const signed = takeSigns(start);
  if (!signed) return null;
  text = signed.text.replace(IGNORED, "");
  if (!/^[\d.,]+$/.test(text)) return null;

  const decimal = decimalSeparator(text, exponent);
  const cut = decimal === null ? -1 : text.lastIndexOf(decimal);
  const fraction = cut < 0 ? "" : text.slice(cut + 1);
  if (!/^\d*$/.test(fraction)) return null;
  const whole = wholeDigits(cut < 0 ? text : text.slice(0, cut), decimal);
  if (whole === null || !/^\d*$/.test(whole) || (whole === "" && fraction === "")) return null;
  if (fraction.length > exponent && !/^0+$/.test(fraction.slice(exponent))) return null;

  const minor = Number(`${whole || "0"}${fraction.slice(0, exponent).padEnd(exponent, "0")}`);
  if (!Number.isSafeInteger(minor)) return null;
  if (signed.negative && minor !== 0) return options.allowNegative ? -minor : null;
  return minor;
}

export interface MoneyInputFormatOptions {
  exponent?: number;
  locale?: string;
  trimZeroCents?: boolean;
}

function separators(locale: string): { group: string; decimal: string } {
  const parts = new Intl.NumberFormat(locale).formatToParts(1234567.5);
  return {
    group: parts.find((part) => part.type === "group")?.value ?? ",",
    decimal: parts.find((part) => part.type === "decimal")?.value ?? ".",
  };
}

/** The amount as the input parser reads it back: grouped digits, the exponent's decimals. */
export function formatMoneyInput(minor: number, options: MoneyInputFormatOptions = {}): string {
  const exponent = options.exponent ?? 2;
  const { group, decimal } = separators(options.locale ?? "en-KE");
  const digits = Math.abs(minor).toString().padStart(exponent + 1, "0");
  const whole = digits.slice(0, digits.length - exponent);
  const fraction = digits.slice(digits.length - exponent);
  const grouped = whole.replace(/\B(?=(\d{3})+(?!\d))/g, group);
  const sign = minor < 0 ? "-" : "";
  if (exponent === 0 || (options.trimZeroCents && /^0*$/.test(fraction))) return `${sign}${grouped}`;
  return `${sign}${grouped}${decimal}${fraction}`;
}
