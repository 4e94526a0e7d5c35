// The items KRA does not know yet, named where they are about to be sold (an invoice's
// lines, an item's form, the till's cart), each with its eTIMS category chosen right
// there by whoever may save it, so a sale never reaches KRA unready. At a till held by a
// cashier the save asks for a manager's PIN in place, as every held write does.
import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { businessProfileQuery } from "@/books";
import { etimsCodesQuery, useEtimsActive } from "@/etims/client";
import { etimsItemsQuery, itemKey, type ItemMapping } from "@/etims/items";
import { Alert, AlertDescription, Button } from "@/kit";
import { useFrame } from "@/page/frame-context";
import { ItemDialog } from "./etims-item-dialog";
import { proposedMapping, type SoldLine } from "./etims-item-rules";
import { useSaveEtimsItems } from "./use-save-etims-items";

/** The lines without a KRA category, each name once, as first typed. */
export function unmappedItems<L extends SoldLine>(lines: readonly L[], mappings: readonly Pick<ItemMapping, "key">[]): L[] {
  const known = new Set(mappings.map((mapping) => mapping.key));
  const named = new Set<string>();
  return lines.filter((line) => {
    const key = itemKey(line.name);
    if (key === "" || known.has(key) || named.has(key)) return false;
    named.add(key);
    return true;
  });
}

export interface UnmappedItemsNoteProps {
  lines: readonly SoldLine[];
  /** What the list is about, said before the names. */
  lead: string;
  slot: string;
}

export function UnmappedItemsNote({ lines, lead, slot }: UnmappedItemsNoteProps) {
  const frame = useFrame();
  const active = useEtimsActive(frame.offers("etimsItems"));
  const items = useQuery({ ...etimsItemsQuery, enabled: active });
  const profile = useQuery(businessProfileQuery);
  const codes = useQuery({ ...etimsCodesQuery, enabled: active });
  const { save, busy } = useSaveEtimsItems();
  const [editing, setEditing] = useState<ItemMapping | null>(null);
  if (!active || !items.data) return null;
  const missing = unmappedItems(lines, items.data);
  if (missing.length === 0) return null;
  const vatRegistered = profile.data?.vatRegistered === true;
  const canSave = frame.offers("etimsSaveItems");
  return (
    <Alert variant="warning" data-slot={slot}>
      <AlertDescription className="flex flex-col gap-2">
        <span>{lead}</span>
        <ul className="flex flex-col gap-1">
          {missing.map((line) => (
            <li key={itemKey(line.name)} className="flex flex-wrap items-center justify-between gap-2">
              <span className="font-medium">{line.name.trim()}</span>
              {canSave && (
                <Button size="sm" variant="outline" disabled={busy} aria-label={`Choose ${line.name.trim()} on eTIMS`} onClick={() => setEditing(proposedMapping(line, vatRegistered))}>
                  Choose on eTIMS
                </Button>
              )}
            </li>
          ))}
        </ul>
      </AlertDescription>
      {editing && <ItemDialog mapping={editing} codes={codes.data ?? null} vatRegistered={vatRegistered} onSave={(mapping) => save([mapping])} onClose={() => setEditing(null)} />}
    </Alert>
  );
}
