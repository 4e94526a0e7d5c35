// How the switcher and the console show a client: the icon of a cloud book or a
// pack, a member's role as a title, and dates in the long form.
import type { SVGProps } from "react";
import { CloudIcon } from "@/kit/icons";
import type { Client } from "./client-list";

export function PackIcon(props: SVGProps<SVGSVGElement>) {
  return (
    <svg viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth={2} strokeLinecap="round" strokeLinejoin="round" aria-hidden="true" focusable="false" className="size-4" {...props}>
      <path d="M21 8 12 3 3 8v8l9 5 9-5z" />
      <path d="m3 8 9 5 9-5M12 13v8" />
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

/** A date or instant in the long form, "2 December 2026". */
export function longDay(value: string, locale = "en-KE"): string {
  const day = /^\d{4}-\d{2}-\d{2}$/.test(value) ? new Date(`${value}T00:00:00Z`) : new Date(value);
  if (Number.isNaN(day.getTime())) return value;
  const zone = /^\d{4}-\d{2}-\d{2}$/.test(value) ? "UTC" : undefined;
  return new Intl.DateTimeFormat(locale, { day: "numeric", month: "long", year: "numeric", ...(zone ? { timeZone: zone } : {}) }).format(day);
}
