// The installed extensions' lists in the sidebar: one item per record type a package
// lets this person see, placed after the built-in item its package's place names.
import type { ExtSummary } from "@/ext-common/summary";
import type { NavItem, NavSection } from "./nav";

export interface ExtNavEntry {
  place: string;
  type: string;
  label: string;
}

const PLACE_ANCHORS: Readonly<Record<string, string>> = {
  Home: "/",
  Sales: "/invoices",
  Purchases: "/bills",
  Money: "/money",
  Stock: "/stock",
  People: "/contacts",
  Reports: "/reports",
  Settings: "/settings",
};

const EXT_PREFIX = "/x/";

/** Packages switched on and not removed give their viewable types, in the list's order. */
export function extNavEntries(list: readonly ExtSummary[]): ExtNavEntry[] {
  return list
    .filter((ext) => ext.enabled && !ext.uninstalled)
    .flatMap((ext) => ext.records.filter((record) => record.canView).map((record) => ({ place: ext.place, type: record.type, label: record.many })));
}

function insertAfterAnchor(items: NavItem[], anchor: string, item: NavItem): boolean {
  const at = items.findIndex((each) => each.id === anchor);
  if (at < 0) return false;
  let end = at + 1;
  // Lists placed earlier under the same anchor keep their turn.
  while (end < items.length && items[end]!.id.startsWith(EXT_PREFIX)) end += 1;
  items.splice(end, 0, item);
  return true;
}

/**
 * The sections with each entry behind its anchor wherever the anchor shows; an entry
 * whose anchor is hidden, or whose place is unknown, closes the daily section.
 */
export function placeExtItems(sections: readonly NavSection[], entries: readonly ExtNavEntry[], dailyId = "daily"): NavSection[] {
  const placed = sections.map((section) => ({ ...section, items: [...section.items] }));
  for (const entry of entries) {
    const item: NavItem = { id: `${EXT_PREFIX}${entry.type}`, label: entry.label, icon: "requests" };
    const anchor = Object.hasOwn(PLACE_ANCHORS, entry.place) ? PLACE_ANCHORS[entry.place] : undefined;
    if (anchor !== undefined && placed.some((section) => insertAfterAnchor(section.items, anchor, item))) continue;
    placed.find((section) => section.id === dailyId)?.items.push(item);
  }
  return placed;
}
