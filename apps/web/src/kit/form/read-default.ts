// A field whose first value comes from a read (the first money account, the PIN
// the business gave, the first manager): it shows what the read gives until the
// person sets it, even when the read answers after the field drew, and what the
// person set stays whatever answers later. Taken once into a field's own state,
// a read that answered late left the field empty and the form refused or stood
// disabled, though the person had done everything asked. A text field also holds
// still from the moment the person enters it (`hold`, on focus): a read
// answering between their entering and their typing put its text in under the
// caret, and what they typed went in after it.
import { useState } from "react";

/**
 * The person's value once they have set one, else what the read gives, else
 * `empty` while it is out; the setter; `hold`, which keeps the value shown now
 * as the person's; and `release`, after which the read's value shows again (a
 * save that the read will answer with).
 */
export function useReadDefault<T>(fromRead: T | null | undefined, empty: T): [T, (value: T) => void, () => void, () => void] {
  const [set, setValue] = useState<{ value: T } | null>(null);
  const value = set ? set.value : (fromRead ?? empty);
  return [value, (next: T) => setValue({ value: next }), () => setValue((old) => old ?? { value }), () => setValue(null)];
}
