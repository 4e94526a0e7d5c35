// What each installed extension shows on "Your own lists and tasks": its badge, its
// lines and the actions offered to this caller.
import { activationWaiting, type ExtSummary } from "@/ext-common/summary";
import { EXT_TEXTS } from "@/ext-common/words";
import { ranTodayText } from "./run-rules";

export type ExtTab = "on" | "ready" | "runs" | "removed";

export const EXT_TABS: readonly ExtTab[] = ["on", "ready", "runs", "removed"];

export const TAB_LABELS: Record<ExtTab, string> = { on: "Switched on", ready: "Ready-made", runs: "What it did", removed: "Removed" };

/** The tabs this host can fill: the runs only where it keeps them. */
export function shownTabs(offers: (method: string) => boolean): ExtTab[] {
  return EXT_TABS.filter((tab) => tab !== "runs" || offers("wfRuns"));
}

export interface PageFacts {
  manage: boolean;
  offers: (method: string) => boolean;
}

export interface RowView {
  badge: string | null;
  shows: string;
  quarantine: string | null;
  /** The list "Open" leads to, when the caller may view one. */
  open: string | null;
  remove: boolean;
  toggle: boolean;
}

export function quarantineLine(count: number): string | null {
  if (count <= 0) return null;
  return count === 1 ? "1 change from another device couldn't be saved" : `${count} changes from other devices couldn't be saved`;
}

export const listPath = (type: string) => `/x/${encodeURIComponent(type)}`;

/** `ranToday` is the count of today's runs, or null where the host keeps no runs. */
export function rowView(summary: ExtSummary, facts: PageFacts, ranToday: number | null = null): RowView {
  const ran = ranToday === null ? null : ranTodayText(ranToday);
  const waiting = activationWaiting(summary);
  const viewable = summary.records.find((record) => record.canView);
  return {
    badge: waiting ? EXT_TEXTS.waiting : summary.bindingChanged ? "Settings changed. Switch on again" : null,
    shows: `Shows under ${summary.place}${ran ? ` · ${ran}` : ""}`,
    quarantine: quarantineLine(summary.quarantined),
    open: facts.offers("extManifest") && viewable ? listPath(viewable.type) : null,
    remove: facts.manage && facts.offers("extUninstall"),
    toggle: facts.manage && facts.offers("extSetEnabled") && !waiting,
  };
}

export function byTab(list: readonly ExtSummary[]): { on: ExtSummary[]; removed: ExtSummary[] } {
  return { on: list.filter((each) => !each.uninstalled), removed: list.filter((each) => each.uninstalled) };
}

/** What a switch-on reply tells: on at once, or waiting for a second person. */
export function switchedOnText(reply: Pick<ExtSummary, "enabled" | "name">): string {
  return reply.enabled ? EXT_TEXTS.turnedOn(reply.name) : EXT_TEXTS.asked;
}
