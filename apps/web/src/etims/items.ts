// The books' eTIMS item catalogue as the screens read it: each name sold with its
// KRA category, units and tax type, kept once by the name's key. The settings list
// edits it; an invoice sent to KRA takes its lines' codes from it.
import { db } from "@/engine/client";
import type { EtimsItemClass, EtimsItemKind, EtimsTaxType } from "./client";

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

const CLASS_MATCHES = 8;

/** Lower case without accents: how names are compared when searched. */
export const foldForSearch = (value: string): string => value.toLowerCase().normalize("NFKD").replace(/\p{M}/gu, "");

/**
 * KRA's classes that match a search: every word in the name, or a code beginning with
 * the query; names beginning with the query first. The chosen class stays on top.
 */
export function searchClasses(classes: readonly EtimsItemClass[], query: string, chosen: string | null): EtimsItemClass[] {
  const words = foldForSearch(query).split(/\s+/).filter(Boolean);
  const picked = chosen ? classes.find((entry) => entry.code === chosen) : undefined;
  if (words.length === 0) return picked ? [picked] : [];
  const whole = foldForSearch(query.trim());
  const found = classes.filter((entry) => entry !== picked && (entry.code.startsWith(query.trim()) || words.every((word) => foldForSearch(entry.name).includes(word))));
  found.sort((a, b) => Number(foldForSearch(b.name).startsWith(whole)) - Number(foldForSearch(a.name).startsWith(whole)));
  const shown = found.slice(0, picked ? CLASS_MATCHES - 1 : CLASS_MATCHES);
  return picked ? [picked, ...shown] : shown;
}
