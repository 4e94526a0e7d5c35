// Days kept in thousandths (leave balances, entitlements) as people read them: 7.5 days,
// 1 day, 3 months, and what is left rounded to the half day a person can take.

export type DayUnit = "working_days" | "calendar_days" | "months";

/** Thousandths written as a person would: 7000 as 7, 7500 as 7.5, -250 as -0.25. */
export function daysText(milli: number): string {
  const sign = milli < 0 ? "-" : "";
  const whole = Math.floor(Math.abs(milli) / 1000);
  const rest = String(Math.abs(milli) % 1000).padStart(3, "0").replace(/0+$/, "");
  return `${sign}${whole.toLocaleString("en")}${rest ? `.${rest}` : ""}`;
}

/** "7 days", "1 day", "3 months" in the type's unit. */
export function amountText(milli: number, unit: DayUnit = "working_days"): string {
  const one = Math.abs(milli) === 1000;
  const word = unit === "months" ? (one ? "month" : "months") : one ? "day" : "days";
  return `${daysText(milli)} ${word}`;
}

/** Thousandths of a day to whole and half days, to the nearest half. */
export function halfDays(milli: number): number {
  return Math.round(milli / 500) / 2;
}

/** What is left of a balance in its type's unit, to the nearest half. */
export function leftText(milli: number, unit?: DayUnit): string {
  return amountText(halfDays(milli) * 1000, unit);
}
