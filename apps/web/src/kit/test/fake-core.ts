// A small fake of the core module for the kit's unit tests: the engine's money and date
// rules in their plainest form (comma grouping, two decimals, "auto" decimal separator),
// so the interface's wrappers are tested, not the engine. Like the core, it marks an
// amount with the currency's code ("KES 1,500.00"): symbols are the interface's.
function formatAmount(minor: number, currency: string, options: { locale?: string; withSymbol?: boolean } = {}): string {
  const digits = Math.abs(minor).toString().padStart(3, "0");
  const whole = digits.slice(0, -2).replace(/\B(?=(\d{3})+(?!\d))/g, ",");
  const symbol = options.withSymbol ? `${currency.toUpperCase()} ` : "";
  return `${minor < 0 ? "-" : ""}${symbol}${whole}.${digits.slice(-2)}`;
}

function parseAmount(text: string, _currency: string, _options: { decimalSeparator?: "auto" | "." | "," } = {}): number {
  let body = text.replace(/\s/g, "");
  const negative = body.startsWith("-");
  if (negative) body = body.slice(1);
  if (!/^[\d.,]+$/.test(body)) throw new Error("Enter an amount like 1,500");
  const last = Math.max(body.lastIndexOf("."), body.lastIndexOf(","));
  const mark = last >= 0 ? body[last]! : null;
  const both = body.includes(".") && body.includes(",");
  const once = mark !== null && body.indexOf(mark) === last;
  const decimals = mark !== null && (both || (once && body.length - last - 1 <= 2));
  const whole = (decimals ? body.slice(0, last) : body).replace(/[.,]/g, "");
  const fraction = decimals ? body.slice(last + 1) : "";
  if (!/^\d*$/.test(whole) || !/^\d{0,2}$/.test(fraction) || whole + fraction === "") throw new Error("Enter an amount like 1,500");
  const minor = Number(whole || "0") * 100 + Number(fraction.padEnd(2, "0"));
  // As the engine, an amount past the safe range of minor units is refused.
  if (!Number.isSafeInteger(minor)) throw new Error("Amount must be a safe integer of minor units");
  return negative ? -minor : minor;
}

const iso = (date: Date) => date.toISOString().slice(0, 10);

function isIsoDate(text: string): boolean {
  return /^\d{4}-\d{2}-\d{2}$/.test(text) && iso(new Date(`${text}T00:00:00Z`)) === text;
}

function addDays(date: string, days: number): string {
  const d = new Date(`${date}T00:00:00Z`);
  d.setUTCDate(d.getUTCDate() + days);
  return iso(d);
}

function fiscalYearOf(date: string, start: string): { from: string; to: string } {
  const year = Number(date.slice(0, 4));
  const startYear = date.slice(5) >= start ? year : year - 1;
  const from = `${startYear}-${start}`;
  return { from, to: addDays(`${startYear + 1}-${start}`, -1) };
}

function toCsv(rows: unknown[][], numericColumns: number[]): string {
  const numeric = new Set(numericColumns);
  return rows
    .map((row) =>
      row
        .map((cell, i) => {
          if (cell === null || cell === undefined) return "";
          if (typeof cell === "number" && numeric.has(i)) return String(cell);
          let text = String(cell);
          if (/^[=+\-@\t\r]/.test(text)) text = `'${text}`;
          return /[",\r\n]/.test(text) ? `"${text.replace(/"/g, '""')}"` : text;
        })
        .join(","),
    )
    .join("\r\n");
}

export const core = {
  formatAmount,
  parseAmount,
  todayIso: (date: Date = new Date()) =>
    `${date.getFullYear()}-${String(date.getMonth() + 1).padStart(2, "0")}-${String(date.getDate()).padStart(2, "0")}`,
  addDays,
  daysBetween: (from: string, to: string) => (Date.parse(`${to}T00:00:00Z`) - Date.parse(`${from}T00:00:00Z`)) / 86_400_000,
  isIsoDate,
  fiscalYearOf,
  toCsv,
};

export function loadCoreModule(): Promise<void> {
  return Promise.resolve();
}
