// Decimal texts as the engine writes amounts ("1500.50", "-3", "2.5"), shown with
// thousands separators and, for money, the book's currency symbol and two decimals.
import { MINUS } from "@/kit/format";

const DECIMAL = /^(-?)(\d+)(?:\.(\d+))?$/;

export function groupedDecimal(text: string, decimals?: number): string | null {
  const match = DECIMAL.exec(text.trim());
  if (!match) return null;
  const whole = match[2]!.replace(/\B(?=(\d{3})+(?!\d))/g, ",");
  const fraction = decimals === undefined ? (match[3] ?? "") : (match[3] ?? "").padEnd(decimals, "0").slice(0, decimals);
  const negative = match[1] === "-" && /[1-9]/.test(match[2]! + fraction);
  return `${negative ? MINUS : ""}${whole}${fraction ? `.${fraction}` : ""}`;
}

/** An amount of the book's currency: "KSh 1,500.50", or the text itself when it does not read. */
export function moneyText(text: string, symbol: string): string {
  const grouped = groupedDecimal(text, 2);
  if (grouped === null) return text;
  return grouped.startsWith(MINUS) ? `${MINUS}${symbol} ${grouped.slice(1)}` : `${symbol} ${grouped}`;
}
