// Making a practice book goes under a request key kept on this device until
// the book exists, so a make repeated after a lost answer gets the book the
// first one made instead of a second one (two use up the organisation's limit).
// A refusal keeps the key too: an earlier try under it may have made the book.
import { readLocal, removeLocal, writeLocal } from "@/device/storage";

export const practiceRequestStorageKey = (orgId: string) => `tavoro.practice.${orgId}`;

/** Runs `make` under the organisation's kept request key (made now when there is none). */
export async function underPracticeRequestKey<T>(
  orgId: string,
  make: (requestKey: string) => Promise<T>,
  newKey: () => string = () => crypto.randomUUID(),
): Promise<T> {
  const storageKey = practiceRequestStorageKey(orgId);
  let requestKey = readLocal(storageKey);
  if (!requestKey) {
    requestKey = newKey();
    writeLocal(storageKey, requestKey);
  }
  const made = await make(requestKey);
  removeLocal(storageKey);
  return made;
}
