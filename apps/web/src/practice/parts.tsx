// Small pieces the console, its dialogs and the switcher share: tones, the
// cell with its detail, the client's icon and detail line, long dates.
import type { SVGProps } from "react";
import { Badge, cn } from "@/kit";
import { CloudIcon } from "@/kit/icons";
import type { Cell, Client, Tone } from "./rows";
import type { Partner } from "./partners-api";

const TONE_CLASS: Record<Tone, string> = {
  ok: "text-emerald-700 dark:text-emerald-400",
  warn: "text-amber-700 dark:text-amber-400",
  bad: "text-red-700 dark:text-red-400",
  muted: "text-muted-foreground",
};

export function CellText({ cell, className }: { cell: Cell; className?: string }) {
  return (
    <span className={cn("flex flex-col", className)} data-tone={cell.tone}>
      <span className={cn("font-medium tabular-nums", TONE_CLASS[cell.tone])}>{cell.text}</span>
      {cell.detail && <span className="text-xs text-muted-foreground">{cell.detail}</span>}
    </span>
  );
}

export function PackIcon(props: SVGProps<SVGSVGElement>) {
  return (
    <svg viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth={2} strokeLinecap="round" strokeLinejoin="round" aria-hidden="true" focusable="false" className="size-4" {...props}>
      <path d="M21 8 12 3 3 8v8l9 5 9-5z" />
      <path d="m3 8 9 5 9-5M12 13v8" />
    </svg>
  );
}

export function RefreshIcon({ className }: { className?: string }) {
  return (
    <svg viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth={2} strokeLinecap="round" strokeLinejoin="round" aria-hidden="true" focusable="false" className={cn("size-4", className)}>
      <path d="M21 12a9 9 0 1 1-3-6.7L21 8" />
      <path d="M21 3v5h-5" />
    </svg>
  );
}

export function ClientIcon({ client }: { client: Client }) {
  return client.kind === "cloud" ? <CloudIcon className="size-4 shrink-0 text-muted-foreground" /> : <PackIcon className="size-4 shrink-0 text-muted-foreground" />;
}

/** A member's role as a title ("accountant" reads "Accountant"), or null without one. */
export function roleTitle(role: string | null): string | null {
  return role ? role.charAt(0).toUpperCase() + role.slice(1) : null;
}

function roleName(role: string | null): string {
  return roleTitle(role) ?? "Cloud books";
}

/** Under the client's name in the table: the role in a cloud book, or where the figures came from. */
export function clientRole(client: Client): string {
  return client.kind === "cloud" ? roleName(client.role) : "From a pack";
}

/** A date or instant in the long form, "2 December 2026". */
export function longDay(value: string, locale = "en-KE"): string {
  const day = /^\d{4}-\d{2}-\d{2}$/.test(value) ? new Date(`${value}T00:00:00Z`) : new Date(value);
  if (Number.isNaN(day.getTime())) return value;
  const zone = /^\d{4}-\d{2}-\d{2}$/.test(value) ? "UTC" : undefined;
  return new Intl.DateTimeFormat(locale, { day: "numeric", month: "long", year: "numeric", ...(zone ? { timeZone: zone } : {}) }).format(day);
}

export function TierBadge({ partner }: { partner: Partner | null | undefined }) {
  if (!partner) return null;
  return (
    <Badge variant={partner.tier === "partner" ? "secondary" : "success"} className="align-middle">
      {partner.tierLabel}
    </Badge>
  );
}
