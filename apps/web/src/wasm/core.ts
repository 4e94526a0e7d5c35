// stand-in until its owner's module lands
// The core module of the interface: loaded once per page.
const notLoaded = () => {
  throw new Error("The engine could not start. Reload the app and try again.");
};

export async function loadCoreModule(): Promise<void> {}

export const core = {
  formatAmount: notLoaded as (
    minor: number,
    currency: string,
    options?: { locale?: string; withSymbol?: boolean },
  ) => string,
  parseAmount: notLoaded as (
    text: string,
    currency: string,
    options?: { decimalSeparator?: "auto" | "." | "," },
  ) => number,
  todayIso: notLoaded as (date?: Date) => string,
  addDays: notLoaded as (date: string, days: number) => string,
  daysBetween: notLoaded as (from: string, to: string) => number,
  isIsoDate: notLoaded as (text: string) => boolean,
  toCsv: notLoaded as (rows: unknown[][], numericColumns: number[]) => string,
};
