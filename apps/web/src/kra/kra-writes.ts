// What the KRA panels write to the book: a filing record in place of the
// earlier one of the same return, and the taxes KRA lists on the PIN together
// with the profile's PIN and VAT registration.
import { metaQuery } from "@/books";
import { db } from "@/engine/client";
import { invalidateBooks, queryClient } from "@/engine/query-client";
import { KRA_FILINGS_META, KRA_OBLIGATIONS_META, obligationsText, readFilings, withFiling, type FilingRecord, type SavedObligations } from "./kra-meta";
import { obligationKind } from "./obligations";

/** Read afresh before the write, so a filing made in another window is kept. */
export async function saveFiling(filing: FilingRecord): Promise<void> {
  const kept = await db.getMeta(KRA_FILINGS_META);
  const next = withFiling(readFilings(typeof kept === "string" ? kept : null), filing);
  await db.setMeta(KRA_FILINGS_META, JSON.stringify(next));
  await queryClient.invalidateQueries({ queryKey: metaQuery(KRA_FILINGS_META).queryKey });
}

/** VAT-registered exactly when KRA lists a VAT obligation on the PIN. */
export function vatRegisteredBy(saved: SavedObligations): boolean {
  return saved.obligations.some((obligation) => obligationKind(obligation.name) === "vat");
}

export async function applyObligations(saved: SavedObligations): Promise<void> {
  await db.setMeta(KRA_OBLIGATIONS_META, obligationsText(saved));
  await db.setBusinessProfile!({ taxId: saved.pin, vatRegistered: vatRegisteredBy(saved) });
  await invalidateBooks();
}
