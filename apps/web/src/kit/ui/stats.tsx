// Figures at a glance: stat cards with a trend, KPI cards in a strip, and the small
// headings (eyebrow, bracket labels) that go with them.
import type { HTMLAttributes, ReactNode } from "react";
import { cn } from "../cn";
import { ArrowDownIcon, ArrowUpIcon } from "../icons";
import { Card } from "./card";
import { Skeleton } from "./loading";

export type TrendDirection = "up" | "down" | "flat";

export interface StatTrend {
  value: ReactNode;
  label?: ReactNode;
  direction: TrendDirection;
  /** Whether this movement is good news (default: up is good). */
  positive?: boolean;
}

const TREND_WORDS: Record<TrendDirection, string> = { up: "(up)", down: "(down)", flat: "(no change)" };

function trendIsGood(trend: { direction: TrendDirection; positive?: boolean }): boolean | null {
  if (trend.positive !== undefined) return trend.positive;
  return trend.direction === "up" ? true : trend.direction === "down" ? false : null;
}

function toneClass(good: boolean | null) {
  return good === null ? "text-muted-foreground" : good ? "text-emerald-700 dark:text-emerald-400" : "text-rose-700 dark:text-rose-400";
}

export function BracketLabel({ children, className }: { children: ReactNode; className?: string }) {
  return (
    <span data-slot="bracket-label" className={cn("font-mono text-xs uppercase tracking-wide", className)}>
      <span aria-hidden="true">[</span>
      {children}
      <span aria-hidden="true">]</span>
    </span>
  );
}

export function BracketTitle({ children, className }: { children: ReactNode; className?: string }) {
  return (
    <h2 data-slot="bracket-title" className={cn("font-mono text-sm font-semibold uppercase tracking-wide", className)}>
      <span aria-hidden="true">[</span>
      {children}
      <span aria-hidden="true">]</span>
    </h2>
  );
}

export function Eyebrow({ index, marker = true, children, className }: { index?: number; marker?: boolean; children: ReactNode; className?: string }) {
  return (
    <div data-slot="eyebrow" className={cn("flex items-center gap-1.5 font-mono text-xs uppercase tracking-wide text-muted-foreground", className)}>
      {marker && <span aria-hidden="true">▶</span>}
      {index !== undefined && (
        <>
          <span>{String(index).padStart(2, "0")}</span>
          <span aria-hidden="true">·</span>
        </>
      )}
      {children}
    </div>
  );
}

export interface StatCardProps {
  label: ReactNode;
  value: ReactNode;
  description?: ReactNode;
  icon?: ReactNode;
  trend?: StatTrend;
  footer?: ReactNode;
  loading?: boolean;
  /** A label reads as plain words; "bracket" asks for the small mono label between brackets. */
  labelStyle?: "bracket" | "plain";
  valueStyle?: string;
  className?: string;
}

export function StatCard({ label, value, description, icon, trend, footer, loading, labelStyle = "plain", valueStyle, className }: StatCardProps) {
  const bracket = labelStyle === "bracket";
  const good = trend ? trendIsGood(trend) : null;
  return (
    <Card size="sm" data-slot="stat-card" className={cn("px-4", className)}>
      <div className="flex items-center justify-between gap-2 text-muted-foreground">
        {bracket ? <BracketLabel>{label}</BracketLabel> : <span className="text-sm">{label}</span>}
        {icon}
      </div>
      {loading ? (
        <Skeleton className="h-8 w-32" />
      ) : (
        <div data-slot="stat-value" className={cn("text-2xl font-semibold tabular-nums", valueStyle)}>
          {value}
        </div>
      )}
      {trend && !loading && (
        <div data-slot="stat-trend" data-good={good === null ? undefined : String(good)} className={cn("flex items-center gap-1 text-sm", toneClass(good))}>
          {trend.direction === "up" ? <ArrowUpIcon /> : trend.direction === "down" ? <ArrowDownIcon /> : <span aria-hidden="true">→</span>}
          <span>{trend.value}</span>
          <span className="sr-only">{TREND_WORDS[trend.direction]}</span>
          {trend.label && <span className="text-muted-foreground">{trend.label}</span>}
        </div>
      )}
      {description && <p className="text-sm text-muted-foreground">{description}</p>}
      {footer}
    </Card>
  );
}

export interface KpiCardProps {
  icon?: ReactNode;
  label: ReactNode;
  value: ReactNode;
  sublabel?: ReactNode;
  delta?: { value: ReactNode; direction: TrendDirection; positive?: boolean };
  loading?: boolean;
  wrap?: boolean;
  className?: string;
}

const DELTA_ARROWS: Record<TrendDirection, string> = { up: "↑ ", down: "↓ ", flat: "→ " };
const DELTA_WORDS: Record<TrendDirection, string> = { up: " up", down: " down", flat: " unchanged" };

export function KpiCard({ icon, label, value, sublabel, delta, loading, wrap, className }: KpiCardProps) {
  const good = delta ? trendIsGood(delta) : null;
  return (
    <div data-slot="kpi-card" className={cn("flex min-w-0 flex-col gap-1 rounded-lg border bg-card p-3", className)}>
      <div className="flex items-center gap-1.5 text-xs text-muted-foreground">
        {icon}
        <span className={wrap ? undefined : "truncate"}>{label}</span>
      </div>
      {loading ? <Skeleton className="h-6 w-24" /> : <div className={cn("text-lg font-semibold tabular-nums", !wrap && "truncate")}>{value}</div>}
      {delta && !loading && (
        <div data-slot="kpi-delta" className={cn("text-xs", toneClass(good))}>
          <span aria-hidden="true">{DELTA_ARROWS[delta.direction]}</span>
          {delta.value}
          <span className="sr-only">{DELTA_WORDS[delta.direction]}</span>
        </div>
      )}
      {sublabel && <div className="text-xs text-muted-foreground">{sublabel}</div>}
    </div>
  );
}

const STRIP_COLUMNS: Record<number, string> = {
  2: "sm:grid-cols-2",
  3: "sm:grid-cols-3",
  4: "sm:grid-cols-2 lg:grid-cols-4",
  5: "sm:grid-cols-3 lg:grid-cols-5",
  6: "sm:grid-cols-3 lg:grid-cols-6",
};

export function KpiStrip({ columns = 4, className, ...props }: HTMLAttributes<HTMLDivElement> & { columns?: number }) {
  return <div data-slot="kpi-strip" className={cn("grid grid-cols-2 gap-3", STRIP_COLUMNS[columns], className)} {...props} />;
}
