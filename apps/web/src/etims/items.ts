// The books' eTIMS item catalogue as the screens read it: each name sold with its
// KRA category, units and tax type, kept once by the name's key. The settings list
// edits it; an invoice sent to KRA takes its lines' codes from it.
import { db } from "@/engine/client";
import type { EtimsItemKind, EtimsTaxType } from "./client";

/** A mapping as the books keep it. */
export interface ItemMapping {
  key: string;
  name: string;
  categoryId: string | null;
  itemClassCode: string;
  itemClassName: string | null;
  kind: EtimsItemKind | null;
  packagingUnit: string;
  quantityUnit: string;
  taxType: EtimsTaxType;
  itemCode: string | null;
}

/** The catalogue key of a name: trimmed and in lower case. */
export function itemKey(name: string): string {
  return name.trim().toLowerCase();
}

export const etimsItemsQuery = {
  queryKey: ["db", "etims", "items"],
  queryFn: async () => ((await db.etimsItems()) ?? []) as ItemMapping[],
};
