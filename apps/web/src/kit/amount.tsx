// Amounts on screen: tabular figures that never wrap, and amounts that read as money in
// or out (coloured, signed, and named for screen readers).
import type { ReactNode } from "react";
import { cn } from "./cn";
import { MINUS, type MoneyFormatter } from "./format";

export interface AmountProps {
  value: number;
  money: MoneyFormatter;
  signed?: boolean;
  exact?: boolean;
  className?: string;
}

export function Amount({ value, money, signed = false, exact = false, className }: AmountProps) {
  return (
    <span data-slot="amount" className={cn("whitespace-nowrap tabular-nums", className)}>
      {signed && value < 0 && MINUS}
      {/* A space, so the amount reads and copies as "KSh 200"; the span keeps it on one line. */}
      <span className="font-mono text-[0.8em] text-muted-foreground">{money.currency.symbol}</span>{" "}
      {money.digits(value, exact)}
    </span>
  );
}

export type AmountTone = "auto" | "in" | "out" | "neutral";

export interface DirectionAmountProps {
  value: number;
  /** Writes the absolute amount (without sign). */
  format: (absolute: number) => string;
  tone?: AmountTone;
  showSign?: boolean;
  labels?: { in: string; out: string };
  currency?: ReactNode;
  className?: string;
}

const DEFAULT_LABELS = { in: "money in", out: "money out" };

export function DirectionAmount({
  value,
  format,
  tone = "auto",
  showSign = true,
  labels = DEFAULT_LABELS,
  currency,
  className,
}: DirectionAmountProps) {
  const direction = tone === "auto" ? (value > 0 ? "in" : value < 0 ? "out" : null) : tone === "neutral" ? null : tone;
  const sign = direction ? (showSign ? (direction === "in" ? "+" : MINUS) : "") : value < 0 ? MINUS : "";
  return (
    <span
      data-slot="direction-amount"
      data-direction={direction ?? "neutral"}
      className={cn(
        "whitespace-nowrap tabular-nums",
        direction === "in" && "text-emerald-700 dark:text-emerald-400",
        direction === "out" && "text-rose-700 dark:text-rose-400",
        className,
      )}
    >
      {direction && <span className="sr-only">{labels[direction]}: </span>}
      {sign}
      {currency && <span className="mr-[0.25em]">{currency}</span>}
      {format(Math.abs(value))}
    </span>
  );
}

/**
 * A document's sums under its lines: before VAT (or its subtotal), its VAT and its total,
 * the last one emphasised; `slot` names the list for the screen's tests.
 */
export function DocumentSums({ slot, netLabel, net, vat, total, money }: { slot: string; netLabel: string; net: number; vat: number; total: number; money: MoneyFormatter }) {
  return (
    <dl data-slot={slot} className="ml-auto grid w-full max-w-xs grid-cols-2 gap-y-1 text-sm tabular-nums">
      <dt className="text-muted-foreground">{netLabel}</dt>
      <dd className="text-right">{money.exact(net)}</dd>
      <dt className="text-muted-foreground">VAT</dt>
      <dd className="text-right">{money.exact(vat)}</dd>
      <dt className="font-medium">Total</dt>
      <dd className="text-right font-medium">{money.exact(total)}</dd>
    </dl>
  );
}
