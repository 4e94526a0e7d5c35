// The select of stock locations: the active ones, default first, optionally headed by
// "All locations". Every real choice is remembered as the device's preferred location.
import { archivedLabel, Select, type SelectItem } from "@/kit";

import { rememberLocation, type StockLocation } from "./locations";
import { LOCATION_WORDS } from "./stock-words";
import { useStockLocations } from "./use-stock-locations";

const ALL_LOCATIONS = "__all-locations__";

/** The select's items; a chosen location that is no longer active stays shown, marked archived. */
export function locationItems(active: readonly StockLocation[], all: readonly StockLocation[], value: string | null, withAll: boolean): SelectItem[] {
  const items: SelectItem[] = withAll ? [{ value: ALL_LOCATIONS, label: LOCATION_WORDS.allLocations }] : [];
  for (const location of active) items.push({ value: location.id, label: location.name });
  const gone = value && !active.some((location) => location.id === value) ? all.find((location) => location.id === value) : undefined;
  if (gone) items.push({ value: gone.id, label: archivedLabel(gone.name) });
  return items;
}

export interface LocationPickerProps {
  /** The chosen location id; null is "All locations" when offered, else nothing chosen yet. */
  value: string | null;
  onChange: (locationId: string | null) => void;
  /** Head the list with "All locations" (for filters); it is never remembered. */
  withAll?: boolean;
  /** Leave these ids out (the other end of a transfer, for instance). */
  exclude?: readonly string[];
  id?: string;
  disabled?: boolean;
  className?: string;
  "aria-label"?: string;
  "aria-labelledby"?: string;
  "aria-describedby"?: string;
  "aria-invalid"?: boolean;
  placeholder?: string;
}

export function LocationPicker({ value, onChange, withAll = false, exclude, placeholder = LOCATION_WORDS.choose, ...rest }: LocationPickerProps) {
  const locations = useStockLocations();
  const active = exclude ? locations.active.filter((location) => !exclude.includes(location.id)) : locations.active;
  const items = locationItems(active, locations.all, value, withAll);
  return (
    <Select
      {...rest}
      items={items}
      placeholder={placeholder}
      value={value ?? (withAll ? ALL_LOCATIONS : "")}
      onValueChange={(choice) => {
        const id = choice === ALL_LOCATIONS ? null : choice;
        rememberLocation(id);
        onChange(id);
      }}
    />
  );
}
