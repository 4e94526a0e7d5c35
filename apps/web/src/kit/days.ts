// Days kept in thousandths (leave balances, entitlements) as people read them: whole or
// half days and months, the half a person can take (62.167 days reads as 62 days, 1.917
// months as 2 months). `daysText` keeps the thousandths, for the fields that edit them.

export type DayUnit = "working_days" | "calendar_days" | "months";

/** Thousandths written as a person would: 7000 as 7, 7500 as 7.5, -250 as -0.25. */
export function daysText(milli: number): string {
  const sign = milli < 0 ? "-" : "";
  const whole = Math.floor(Math.abs(milli) / 1000);
  const rest = String(Math.abs(milli) % 1000).padStart(3, "0").replace(/0+$/, "");
  return `${sign}${whole.toLocaleString("en")}${rest ? `.${rest}` : ""}`;
}

/** Thousandths of a day to whole and half days, to the nearest half (halves away from 0). */
export function halfDays(milli: number): number {
  const halves = Math.round(Math.abs(milli) / 500) / 2;
  return milli < 0 && halves !== 0 ? -halves : halves;
}

/** The number alone as a person reads it, to the nearest half: "62", "10.5". */
export function shownDays(milli: number): string {
  return daysText(halfDays(milli) * 1000);
}

/** "7 days", "1 day", "3 months" in the type's unit, to the nearest half: the one way
 * every screen writes an amount of leave. */
export function amountText(milli: number, unit: DayUnit = "working_days"): string {
  const halves = halfDays(milli);
  const one = Math.abs(halves) === 1;
  const word = unit === "months" ? (one ? "month" : "months") : one ? "day" : "days";
  return `${daysText(halves * 1000)} ${word}`;
}

/** What is left of a balance in its type's unit: the same words as every amount. */
export function leftText(milli: number, unit?: DayUnit): string {
  return amountText(milli, unit);
}
