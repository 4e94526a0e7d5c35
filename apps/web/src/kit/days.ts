// Days kept in thousandths (leave balances, entitlements) as people read them: the figure
// as it stands, never rounded, so a balance is never shown larger than it is and the
// screen says the same figure as the engine's warnings (26.25 days reads "26.25 days").

export type DayUnit = "working_days" | "calendar_days" | "months";

/** Thousandths written as a person would: 7000 as 7, 7500 as 7.5, -250 as -0.25. */
export function daysText(milli: number): string {
  const sign = milli < 0 ? "-" : "";
  const whole = Math.floor(Math.abs(milli) / 1000);
  const rest = String(Math.abs(milli) % 1000).padStart(3, "0").replace(/0+$/, "");
  return `${sign}${whole.toLocaleString("en")}${rest ? `.${rest}` : ""}`;
}

/** The number alone, as a table column shows it: "62", "10.5", "26.25". */
export function shownDays(milli: number): string {
  return daysText(milli);
}

/** "7 days", "1 day", "1.75 months" in the type's unit: the one way every screen writes
 * an amount of leave. */
export function amountText(milli: number, unit: DayUnit = "working_days"): string {
  const one = Math.abs(milli) === 1000;
  const word = unit === "months" ? (one ? "month" : "months") : one ? "day" : "days";
  return `${daysText(milli)} ${word}`;
}

/** What is left of a balance in its type's unit: the same words as every amount. */
export function leftText(milli: number, unit?: DayUnit): string {
  return amountText(milli, unit);
}
