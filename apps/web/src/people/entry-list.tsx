// A list of entries in a form (next of kin, dependants, custom fields): each with its
// remove button, and the add button while the record takes more.
import type { ReactNode } from "react";
import { Button } from "@/kit";
import { CloseIcon } from "@/kit/icons";
import { WORDS } from "./people-words";

export interface EntryListProps {
  count: number;
  /** The most entries the record takes. */
  max: number;
  /** The entry's fields; each entry stands in an element marked with `slot`. */
  entry: (index: number) => ReactNode;
  /** What an entry is called in its remove button, by its number from 1. */
  name: (n: number) => string;
  slot: string;
  addLabel: string;
  onAdd: () => void;
  onRemove: (index: number) => void;
}

export function EntryList({ count, max, entry, name, slot, addLabel, onAdd, onRemove }: EntryListProps) {
  return (
    <div className="flex flex-col gap-3">
      {Array.from({ length: count }, (_, index) => (
        <div key={index} className="flex items-start gap-2" data-slot={slot}>
          <div className="min-w-0 flex-1">{entry(index)}</div>
          <Button variant="ghost" size="icon-sm" className="mt-6" aria-label={WORDS.remove(name(index + 1))} onClick={() => onRemove(index)}>
            <CloseIcon />
          </Button>
        </div>
      ))}
      {count < max && (
        <Button variant="outline" size="sm" className="self-start" onClick={onAdd}>
          {addLabel}
        </Button>
      )}
    </div>
  );
}
