// Whether the open book's backups are protected here, for every screen that offers a
// backup: "none", "elsewhere" (sealed on another device) or "set".
import { useQuery } from "@tanstack/react-query";
import { activeBusinessId } from "@/device/businesses";
import { BACKUP_SECRET_META } from "@/page/backup-state";
import { readBackupSecret } from "./secret";

export function useProtection(enabled = true) {
  const businessId = activeBusinessId();
  return useQuery({
    // Under the meta key's own query key, so a write of `backup.secret` refreshes it.
    queryKey: ["db", "meta", BACKUP_SECRET_META, "protection", businessId],
    queryFn: async () => (await readBackupSecret(businessId)).kind,
    enabled,
    meta: { inlineError: true },
  });
}
