// Opening another business of this device from the joining pages: the books
// close here, the choice is stored, and the page starts again on it.
import { activeBusinessId, businessStore, type BusinessRecord } from "@/device/businesses";
import { closeBooks } from "@/engine/client";
import { queryClient } from "@/engine/query-client";

/** The cloud business of this device that holds the book, if any. */
export function cloudBusinessFor(bookId: string): BusinessRecord | null {
  return businessStore.list().find((b) => b.mode === "cloud" && b.bookId === bookId && !b.noAccess && !b.movedTo) ?? null;
}

export async function openBusiness(id: string): Promise<void> {
  if (id !== activeBusinessId()) {
    await closeBooks();
    businessStore.select(id);
  }
  queryClient.clear();
  window.location.replace("/");
}
