// Saving items' eTIMS mappings from wherever they are chosen (the eTIMS settings, an
// invoice's lines): kept in the books, then registered with KRA while eTIMS is active;
// a registration that fails is said once and the mapping stays.
import { useQueryClient } from "@tanstack/react-query";
import { useState } from "react";
import { db } from "@/engine/client";
import { etims as defaultClient, useEtimsActive, type EtimsClient } from "@/etims/client";
import { etimsItemsQuery } from "@/etims/items";
import { errorMessage } from "@/notify/errors";
import { reportError, toast } from "@/notify/notify";
import { saveItems, type ItemMapping } from "./etims-item-rules";

export function useSaveEtimsItems(client: EtimsClient = defaultClient) {
  const queryClient = useQueryClient();
  const active = useEtimsActive();
  const [busy, setBusy] = useState(false);

  const save = async (mappings: ItemMapping[]): Promise<boolean> => {
    setBusy(true);
    try {
      const result = await saveItems(mappings, {
        save: async (given) => void (await db.etimsSaveItems(given)),
        setItemCode: async (key, code) => void (await db.etimsSetItemCode(key, code)),
        client,
        active,
      });
      if (result.failure) toast.warning(errorMessage(result.failure));
      return true;
    } catch (error) {
      reportError(error, { source: "operation", operation: "save" });
      return false;
    } finally {
      setBusy(false);
      await queryClient.invalidateQueries({ queryKey: etimsItemsQuery.queryKey });
    }
  };
  return { save, busy };
}
