// "Location" on documents that move goods. With the dimensions module on, a document's
// branch already says where the goods are, so the field steps aside; with one
// location there is nothing to choose.
import { useEffect, useId, useRef } from "react";
import { Field, FieldDescription, FieldLabel } from "@/kit";

import { LocationPicker } from "./location-picker";
import { LOCATION_WORDS } from "./stock-words";
import { useStockLocations, type StockLocations } from "./use-stock-locations";

/** Whether a document shows its location field. */
export function showsLocationField(locations: Pick<StockLocations, "on" | "dimensionsOn" | "active">): boolean {
  return locations.on && !locations.dimensionsOn && locations.active.length >= 2;
}

export interface DocumentLocationFieldProps {
  /** The document's location id; null leaves it to the book's default location. */
  value: string | null;
  onChange: (locationId: string | null) => void;
  /** What the location means on this document; "Where the goods are." when not given. */
  hint?: string;
  /** Fill in the preferred location once while the document has none. */
  autoDefault?: boolean;
  disabled?: boolean;
  className?: string;
}

export function DocumentLocationField({ value, onChange, hint = LOCATION_WORDS.documentHint, autoDefault = false, disabled, className }: DocumentLocationFieldProps) {
  const locations = useStockLocations();
  const shown = locations.ready && showsLocationField(locations);
  const filled = useRef(false);
  const id = useId();

  useEffect(() => {
    if (!autoDefault || filled.current || !shown) return;
    filled.current = true;
    if (value === null && locations.preferred) onChange(locations.preferred.id);
  }, [autoDefault, shown, value, locations.preferred, onChange]);

  if (!shown) return null;
  const fallback = locations.defaultLocation?.name;
  return (
    <Field className={className}>
      <FieldLabel htmlFor={id}>{LOCATION_WORDS.documentLabel}</FieldLabel>
      <LocationPicker
        id={id}
        value={value}
        onChange={onChange}
        disabled={disabled}
        aria-describedby={`${id}-hint`}
        placeholder={fallback ? LOCATION_WORDS.defaultPlaceholder(fallback) : LOCATION_WORDS.choose}
      />
      <FieldDescription id={`${id}-hint`}>{hint}</FieldDescription>
    </Field>
  );
}
