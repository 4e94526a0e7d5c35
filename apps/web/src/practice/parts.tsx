// Small pieces the console and its dialogs share: tones, the cell with its detail,
// the client's detail line, the refresh icon and the partner's tier.
import { Badge, cn } from "@/kit";
import type { Cell, Tone } from "./rows";
import { roleTitle } from "@/clients/client-parts";
import type { Client } from "@/clients/client-list";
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

export function RefreshIcon({ className }: { className?: string }) {
  return (
    <svg viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth={2} strokeLinecap="round" strokeLinejoin="round" aria-hidden="true" focusable="false" className={cn("size-4", className)}>
      <path d="M21 12a9 9 0 1 1-3-6.7L21 8" />
      <path d="M21 3v5h-5" />
    </svg>
  );
}

function roleName(role: string | null): string {
  return roleTitle(role) ?? "Cloud books";
}

/** Under the client's name in the table: the role in a cloud book, or where the figures came from. */
export function clientRole(client: Client): string {
  return client.kind === "cloud" ? roleName(client.role) : "From a pack";
}

export function TierBadge({ partner }: { partner: Partner | null | undefined }) {
  if (!partner) return null;
  return (
    <Badge variant={partner.tier === "partner" ? "secondary" : "success"} className="align-middle">
      {partner.tierLabel}
    </Badge>
  );
}
