// The writes both dimension pages make: a save through `saveDimension`, after which
// every engine read is fetched again (pickers, reports and the stock lists read the
// same values), and the module switch of the locations page.
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import type { Dimension, DimensionKind } from "@/kit";
import { formMessage } from "@/notify/errors";
import { toast } from "@/notify/notify";

export interface SaveDimensionInput {
  id?: string;
  kind: DimensionKind;
  code: string;
  name: string;
  archived?: boolean;
  isDefault?: boolean;
}

export async function saveDimension(input: SaveDimensionInput): Promise<Dimension> {
  const saved = (await db.saveDimension(input)) as Dimension;
  await invalidateBooks();
  return saved;
}

/** A save whose failure is told in an error toast with the engine's sentence; true when it saved. */
export async function trySave(input: SaveDimensionInput, success: string, action?: { label: string; onClick: () => void }): Promise<boolean> {
  try {
    await saveDimension(input);
  } catch (error) {
    toast.error(formMessage(error));
    return false;
  }
  toast.success(success, action ? { action } : undefined);
  return true;
}

/** The fields that name a value to the engine; flags left out keep what it has. */
export function identity(dimension: Dimension): SaveDimensionInput {
  return { id: dimension.id, kind: dimension.kind, code: dimension.code, name: dimension.name };
}

export async function switchOnLocations(): Promise<void> {
  await db.setModuleEnabled("locations", true);
  await invalidateBooks();
}
