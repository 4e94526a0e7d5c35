// Locations as the stock screens see them: the branches of `stockLocations` with the
// in-transit place left out, in the order pickers show them, the location a new
// document or transfer starts from, and the name a location id reads as.
import { activeBusinessId } from "@/device/businesses";
import { readLocal, scopedKey, writeLocal } from "@/device/storage";
import type { Dimension } from "@/kit";

import { IN_TRANSIT_LOCATION } from "./stock-model";
import { LOCATION_WORDS } from "./stock-words";

/** One branch as `stockLocations` answers it. */
export type StockLocation = Dimension;

const byName = (a: StockLocation, b: StockLocation) => a.name.localeCompare(b.name) || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0);

// Default first, then by name; the in-transit place is never chosen by hand.
function ordered(locations: readonly StockLocation[]): StockLocation[] {
  return locations
    .filter((location) => location.id !== IN_TRANSIT_LOCATION)
    .sort((a, b) => Number(b.isDefault) - Number(a.isDefault) || byName(a, b));
}

/** The locations goods may be put at or taken from now. */
export function activeLocations(locations: readonly StockLocation[]): StockLocation[] {
  return ordered(locations.filter((location) => !location.archived));
}

/** Every location a person may look at: the active ones, then the archived ones. */
export function allLocations(locations: readonly StockLocation[]): StockLocation[] {
  return [...activeLocations(locations), ...ordered(locations.filter((location) => location.archived))];
}

/** The unarchived default location, or null. */
export function defaultLocation(locations: readonly StockLocation[]): StockLocation | null {
  return locations.find((location) => location.isDefault && !location.archived && location.id !== IN_TRANSIT_LOCATION) ?? null;
}

/** What a location id reads as on every stock screen. */
export function locationName(locations: readonly StockLocation[], id: string | null | undefined): string {
  if (id === IN_TRANSIT_LOCATION) return LOCATION_WORDS.inTransit;
  return locations.find((location) => location.id === id)?.name ?? LOCATION_WORDS.unknown;
}

const LAST_LOCATION_KEY = "tavoro.locations.last";

// Each business remembers its own choice; without an open business nothing is kept.
function lastLocationKey(): string | null {
  try {
    return scopedKey(LAST_LOCATION_KEY, activeBusinessId());
  } catch {
    return null;
  }
}

/** The location last chosen in a picker on this device, or null; never throws. */
export function readLastLocation(): string | null {
  const key = lastLocationKey();
  return key ? readLocal(key) : null;
}

/** Remembers a picker's choice; "all locations" is not a location and is never kept. */
export function rememberLocation(id: string | null): void {
  const key = lastLocationKey();
  if (key && id) writeLocal(key, id);
}

/** The remembered location while still active, else the default, else the first active one. */
export function preferredLocation(locations: readonly StockLocation[], remembered: string | null = readLastLocation()): StockLocation | null {
  const active = activeLocations(locations);
  return active.find((location) => location.id === remembered) ?? defaultLocation(active) ?? active[0] ?? null;
}
