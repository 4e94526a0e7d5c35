// The months the Shield offers: this month and the five before it, from the books' start.
export interface MonthOption {
  /** The month's first day. */
  id: string;
  from: string;
  to: string;
  current: boolean;
}

const MONTHS_BEFORE = 5;
const pad2 = (n: number) => String(n).padStart(2, "0");

export function monthOf(date: string): MonthOption {
  const year = Number(date.slice(0, 4));
  const month = Number(date.slice(5, 7));
  const last = new Date(Date.UTC(year, month, 0)).getUTCDate();
  const id = `${date.slice(0, 7)}-01`;
  return { id, from: id, to: `${date.slice(0, 7)}-${pad2(last)}`, current: false };
}

/** This month and the five before it, less the months that ended before the books started. */
export function monthOptions(today: string, booksStart?: string | null): MonthOption[] {
  const year = Number(today.slice(0, 4));
  const month = Number(today.slice(5, 7)) - 1;
  return Array.from({ length: MONTHS_BEFORE + 1 }, (_, back) => {
    const at = new Date(Date.UTC(year, month - back, 1));
    const option = monthOf(`${at.getUTCFullYear()}-${pad2(at.getUTCMonth() + 1)}-01`);
    return { ...option, current: back === 0 };
  }).filter((option) => option.current || !booksStart || option.to >= booksStart);
}

/** The month named by `month` (any day in it) when it is offered, else this month. */
export function chosenMonth(options: readonly MonthOption[], month: string | undefined): MonthOption {
  const id = month && /^\d{4}-\d{2}/.test(month) ? `${month.slice(0, 7)}-01` : "";
  return options.find((option) => option.id === id) ?? options[0]!;
}

export function monthLabel(option: MonthOption, longMonth: (month: string) => string): string {
  return option.current ? `${longMonth(option.id)} (this month)` : longMonth(option.id);
}
