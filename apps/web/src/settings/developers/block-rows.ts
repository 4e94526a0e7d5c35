// What the "Installed blocks" card says of each installed package.
import type { ExtSummary } from "@/ext-common/summary";
import type { BadgeVariant } from "@/kit";

export interface BlockRow {
  id: string;
  name: string;
  /** The package id and version, as a developer names one build of a block. */
  release: string;
  types: string;
  badge: { text: "Removed" | "On" | "Off"; variant: BadgeVariant };
}

function badgeOf(summary: Pick<ExtSummary, "enabled" | "uninstalled">): BlockRow["badge"] {
  if (summary.uninstalled) return { text: "Removed", variant: "secondary" };
  return summary.enabled ? { text: "On", variant: "success" } : { text: "Off", variant: "outline" };
}

export function blockRow(summary: ExtSummary): BlockRow {
  return {
    id: summary.id,
    name: summary.name,
    release: `${summary.id}@${summary.version}`,
    types: summary.records.map((record) => record.type).join(", "),
    badge: badgeOf(summary),
  };
}
