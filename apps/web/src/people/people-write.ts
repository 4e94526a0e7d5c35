// A write asked from a confirmation: its refusal is told in a toast and the question
// stays open to try again.
import { db } from "@/engine/client";
import { formMessage } from "@/notify/errors";
import { toast } from "@/notify/notify";

export async function attempt<T>(write: () => Promise<T>): Promise<T> {
  try {
    return await write();
  } catch (error) {
    toast.error(formMessage(error));
    throw error;
  }
}

/** Stores a chosen file as a people file (documents, policies, signed copies): its id. */
export async function storeHrFile(file: File): Promise<string> {
  const stored = (await db.addHrAttachment({ mime: file.type || "application/octet-stream", bytes: new Uint8Array(await file.arrayBuffer()) })) as { id: string };
  return stored.id;
}
