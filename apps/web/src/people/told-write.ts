// A write asked for from a confirmation: a refusal is told in the engine's words and
// keeps the question open (it rethrows); a write that went in is told and marks the
// books' reads stale.
import { invalidateBooks } from "@/engine/query-client";
import { formMessage } from "@/notify/errors";
import { toast } from "@/notify/notify";

export async function toldWrite(write: () => Promise<unknown>, told: string): Promise<void> {
  try {
    await write();
  } catch (error) {
    toast.error(formMessage(error));
    throw error;
  }
  toast.success(told);
  void invalidateBooks();
}
