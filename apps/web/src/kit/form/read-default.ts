// A field whose first value comes from a read (the first money account, the PIN
// the business gave, the first manager): it shows what the read gives until the
// person sets it, even when the read answers after the field drew, and what the
// person set stays whatever answers later. Taken once into a field's own state,
// a read that answered late left the field empty and the form refused or stood
// disabled, though the person had done everything asked.
import { useState } from "react";

/** The person's value once they have set one, else what the read gives, else `empty` while it is out. */
export function useReadDefault<T>(fromRead: T | null | undefined, empty: T): [T, (value: T) => void] {
  const [set, setValue] = useState<{ value: T } | null>(null);
  return [set ? set.value : (fromRead ?? empty), (value: T) => setValue({ value })];
}
