// Opening another business of this device from the joining pages: the books
// close here, the choice is stored, and the page starts again on it.
import { createBusinessActions } from "@/device/business-actions";
import { deleteDeviceBusiness } from "@/device/business-data";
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

const setupActions = createBusinessActions({
  store: businessStore,
  activeId: activeBusinessId,
  closeBooks: () => closeBooks(),
  // Set-up renames nothing: the name goes in with the company.
  renameOpenBook: async () => {},
  deleteData: deleteDeviceBusiness,
  restart: (search) => {
    queryClient.clear();
    window.location.replace(search ? `/?${search.replace(/^\?/, "")}` : "/");
  },
});

/** Whether this set-up adds a business beside others already on the device. */
export function addingBusiness(): boolean {
  try {
    return businessStore.list().length > 1;
  } catch {
    return false;
  }
}

/** Cancel of "Add a business": the unfinished business goes, another opens. */
export function discardUnfinished(): Promise<boolean> {
  return setupActions.discardUnfinished();
}
