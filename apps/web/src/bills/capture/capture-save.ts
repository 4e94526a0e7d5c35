// Saving a captured bill: the engine runs the capture again on the same readings and
// proposes the confirmed bill as one change, which the person's own tap then applies,
// making a draft bill. A change that cannot be applied is rejected, so no proposal
// is left waiting for a bill that was never made.
import { DbError } from "@/base/db-error";
import { record } from "@/base/json-answer";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { saveContact } from "@/parties";
import { createdBillId, purchaseDraft, type CaptureForm, type EtimsBill, type PurchaseDraft } from "./capture-rules";

export const NO_BILL_MADE = "The bill could not be saved. Try again.";

export interface CaptureSave {
  passes: readonly object[];
  /** KRA's record of the bill, when the capture found one: the save's capture runs on it again. */
  etims: EtimsBill | null;
  form: CaptureForm;
  /** The call id of this bill: the same draft keeps its id, so a retry finds its change. */
  callIdFor: (draft: PurchaseDraft) => string;
  /** A supplier added on the way, so a retry uses it instead of adding another. */
  onSupplierAdded: (contactId: string) => void;
}

async function supplierOf(save: CaptureSave): Promise<string> {
  if (save.form.contactId) return save.form.contactId;
  const added = await saveContact({ kind: "supplier", name: save.form.supplierName.trim(), taxId: save.form.supplierPin.trim() || null });
  save.onSupplierAdded(added.id);
  return added.id;
}

async function applyChange(change: Record<string, unknown>): Promise<unknown> {
  if (change.status === "applied") return change;
  try {
    const outcome = record(await db.aiChangeApply(change.id, change.previewHash, "tap"));
    if (typeof outcome.code === "string") throw new DbError(typeof outcome.message === "string" ? outcome.message : NO_BILL_MADE, outcome.code);
    return outcome.change;
  } catch (error) {
    await db.aiChangeReject(change.id).catch(() => undefined);
    throw error;
  }
}

/** Saves the bill as a draft and answers its id. */
export async function saveCapturedBill(save: CaptureSave): Promise<string> {
  try {
    const contactId = await supplierOf(save);
    const draft = purchaseDraft(save.form, contactId);
    const saved = record(await db.aiBillCaptureSave({ callId: save.callIdFor(draft), capture: { passes: save.passes, ...(save.etims ? { etims: save.etims } : {}) }, draft }));
    const billId = createdBillId(await applyChange(record(saved.change)));
    if (billId === null) throw new DbError(NO_BILL_MADE);
    return billId;
  } finally {
    await invalidateBooks();
  }
}
