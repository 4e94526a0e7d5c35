// On the invoice form of a book with eTIMS on: the lines KRA does not know yet, named
// before the invoice is issued, each with its eTIMS item chosen there, so the sale
// goes to KRA when issued instead of waiting in Settings.
import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { businessProfileQuery } from "@/books";
import { etimsCodesQuery, useEtimsActive } from "@/etims/client";
import { etimsItemsQuery } from "@/etims/items";
import { Alert, AlertDescription, Button } from "@/kit";
import { useFrame } from "@/page/frame-context";
import { ItemDialog } from "@/stock-common/etims-item-dialog";
import { proposedMapping, type ItemMapping } from "@/stock-common/etims-item-rules";
import { useSaveEtimsItems } from "@/stock-common/use-save-etims-items";
import { core } from "@/wasm/core";
import { unmappedLines } from "./etims-send";
import type { LineValues } from "./sales-rules";

export function EtimsLinesNote({ lines }: { lines: readonly LineValues[] }) {
  const frame = useFrame();
  const active = useEtimsActive(frame.offers("etimsItems"));
  const items = useQuery({ ...etimsItemsQuery, enabled: active });
  const profile = useQuery(businessProfileQuery);
  const codes = useQuery({ ...etimsCodesQuery, enabled: active });
  const { save, busy } = useSaveEtimsItems();
  const [editing, setEditing] = useState<ItemMapping | null>(null);
  if (!active || !items.data) return null;
  const missing = unmappedLines(lines, items.data);
  if (missing.length === 0) return null;
  const vatRegistered = profile.data?.vatRegistered === true;
  const canSave = frame.offers("etimsSaveItems");
  return (
    <Alert variant="warning" data-slot="etims-lines">
      <AlertDescription className="flex flex-col gap-2">
        <span>Choose what each of these is on eTIMS, so the invoice goes to KRA when you issue it:</span>
        <ul className="flex flex-col gap-1">
          {missing.map((line) => (
            <li key={line.description} className="flex flex-wrap items-center justify-between gap-2">
              <span className="font-medium">{line.description.trim()}</span>
              {canSave && (
                <Button
                  size="sm"
                  variant="outline"
                  disabled={busy}
                  aria-label={`Choose ${line.description.trim()} on eTIMS`}
                  onClick={() => setEditing(proposedMapping({ name: line.description, taxType: core.etimsTaxBand(line.taxClass, line.taxRateBps) }, vatRegistered))}
                >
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
