// Earned and spent per month as paired bars: a small SVG drawn here, the value axis in
// compact numbers, each month's exact amounts in its tooltip and in the accessible name.
import { formatMonth, majorUnits, type MoneyFormatter } from "@/kit";

export interface ChartMonth {
  month: string;
  earned: number;
  spent: number;
}

const HEIGHT = 220;
const TOP = 12;
const BOTTOM = 28;
const LEFT = 48;
const SLOT = 44;
const BAR = 14;
const TICKS = 4;
// Few months still fill the width: their slots and bars grow up to this drawing width.
const FILL_WIDTH = 720;

/** A round step that covers the largest value in `TICKS` steps. */
export function niceStep(max: number): number {
  if (max <= 0) return 1;
  const raw = max / TICKS;
  const power = 10 ** Math.floor(Math.log10(raw));
  const fraction = raw / power;
  const nice = fraction <= 1 ? 1 : fraction <= 2 ? 2 : fraction <= 2.5 ? 2.5 : fraction <= 5 ? 5 : 10;
  return nice * power;
}

export function BarChart({ months, money }: { months: readonly ChartMonth[]; money: MoneyFormatter }) {
  const compact = new Intl.NumberFormat(money.locale, { notation: "compact", maximumFractionDigits: 1 });
  const values = months.flatMap((month) => [month.earned, month.spent]);
  const high = Math.max(0, ...values);
  const low = Math.min(0, ...values);
  const step = niceStep(Math.max(high, -low));
  const top = Math.ceil(high / step) * step || step;
  const bottom = Math.floor(low / step) * step;
  const slot = Math.max(SLOT, (FILL_WIDTH - LEFT - 8) / Math.max(1, months.length));
  const bar = Math.min(BAR * 2, Math.max(BAR, slot * 0.28));
  const width = LEFT + months.length * slot + 8;
  const plot = HEIGHT - TOP - BOTTOM;
  const y = (value: number) => TOP + ((top - value) / (top - bottom)) * plot;
  const ticks: number[] = [];
  for (let value = bottom; value <= top + step / 2; value += step) ticks.push(value);
  return (
    <figure className="flex flex-col gap-2" data-slot="month-chart">
      <div className="overflow-x-auto">
        <svg
          role="img"
          aria-label="Earned and spent per month"
          viewBox={`0 0 ${width} ${HEIGHT}`}
          width="100%"
          // Narrow screens scroll the chart rather than shrink its labels past reading.
          style={{ minWidth: Math.min(width, 560), maxHeight: 320 }}
          className="h-auto text-muted-foreground"
        >
          {ticks.map((value) => (
            <g key={value}>
              <line x1={LEFT} x2={width} y1={y(value)} y2={y(value)} stroke="currentColor" strokeOpacity={value === 0 ? 0.6 : 0.15} />
              <text x={LEFT - 6} y={y(value) + 4} textAnchor="end" fontSize={11} fill="currentColor">
                {compact.format(majorUnits(value, money.currency))}
              </text>
            </g>
          ))}
          {months.map((month, i) => {
            const x = LEFT + i * slot + (slot - 2 * bar - 2) / 2;
            const rect = (value: number, offset: number, className: string) => (
              <rect x={x + offset} width={bar} y={Math.min(y(value), y(0))} height={Math.abs(y(value) - y(0))} rx={2} className={className} />
            );
            return (
              <g key={month.month} data-month={month.month}>
                <title>{`${formatMonth(month.month, money.locale)}: earned ${money.exact(month.earned)}, spent ${money.exact(month.spent)}`}</title>
                <rect x={LEFT + i * slot} y={TOP} width={slot} height={plot} fill="transparent" />
                {rect(month.earned, 0, "fill-emerald-600")}
                {rect(month.spent, bar + 2, "fill-rose-500")}
                <text x={LEFT + i * slot + slot / 2} y={HEIGHT - 8} textAnchor="middle" fontSize={11} fill="currentColor">
                  {formatMonth(month.month, money.locale, true)}
                </text>
              </g>
            );
          })}
        </svg>
      </div>
      <figcaption className="flex gap-4 text-sm text-muted-foreground">
        <span className="flex items-center gap-1.5">
          <span aria-hidden="true" className="size-3 rounded-sm bg-emerald-600" />
          Earned
        </span>
        <span className="flex items-center gap-1.5">
          <span aria-hidden="true" className="size-3 rounded-sm bg-rose-500" />
          Spent
        </span>
      </figcaption>
    </figure>
  );
}
