// The business actions of this page, joined to its engine client and query cache:
// the device layer holds the rules, this file what they act on.
import { createBusinessActions, type BusinessActionDeps, type BusinessActions } from "@/device/business-actions";
import { deleteDeviceBusiness } from "@/device/business-data";
import { activeBusinessId, businessStore } from "@/device/businesses";
import { closeBooks, db } from "@/engine/client";
import { invalidateBooks, queryClient } from "@/engine/query-client";

function startAddress(search?: string): string {
  if (!search) return "/";
  return search.startsWith("?") ? `/${search}` : `/?${search}`;
}

export function restartPage(search?: string): void {
  queryClient.clear();
  window.location.replace(startAddress(search));
}

export const pageActionDeps: BusinessActionDeps = {
  store: businessStore,
  activeId: activeBusinessId,
  closeBooks: () => closeBooks(),
  renameOpenBook: async (name) => {
    await db.updateCompany!({ name });
    await invalidateBooks();
  },
  deleteData: deleteDeviceBusiness,
  restart: restartPage,
};

export const actions: BusinessActions = createBusinessActions(pageActionDeps);
