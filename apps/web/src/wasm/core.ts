// stand-in until its owner's module lands
// The engine's core module (money, dates, CSV) compiled for the page.

const notLoaded = (): never => {
  throw new Error("The engine could not start. Reload the app and try again.");
};

export async function loadCoreModule(): Promise<void> {}

export const core = {
  formatAmount(_minor: number, _currency: string, _options?: { locale?: string; withSymbol?: boolean }): string {
    return notLoaded();
  },
  parseAmount(_text: string, _currency: string, _options?: { decimalSeparator?: "auto" | "." | "," }): number {
    return notLoaded();
  },
  todayIso(_date?: Date): string {
    return notLoaded();
  },
  addDays(_date: string, _days: number): string {
    return notLoaded();
  },
  daysBetween(_from: string, _to: string): number {
    return notLoaded();
  },
  isIsoDate(_text: string): boolean {
    return notLoaded();
  },
  fiscalYearOf(_date: string, _fiscalYearStart: string): { from: string; to: string } {
    return notLoaded();
  },
  toCsv(_rows: unknown[][], _numericColumns: number[]): string {
    return notLoaded();
  },
};
