// What every screen's exports know of the open business: its name, its money
// formatter and the book that records each export. Recording is a write, so the
// book's reads (the audit log among them) are marked stale after it.
import { useMemo, type ReactNode } from "react";
import { db } from "@/engine/client";
import { invalidateBooks } from "@/engine/query-client";
import { ExportSettingsProvider, type ExportSettings } from "@/kit/export/export-settings";
import { type ExportRecorder } from "@/kit/export/run-export";
import { localeForPack, makeMoney } from "@/kit/format";

const bookRecorder: ExportRecorder = {
  recordExport: async (...args: unknown[]) => {
    const allowance = await db.recordExport!(...args);
    void invalidateBooks();
    return allowance;
  },
};

export interface FrameExportsProps {
  company: { name: string; currency?: string | null; packId?: string | null } | null;
  children: ReactNode;
}

export function FrameExports({ company, children }: FrameExportsProps) {
  const name = company?.name ?? "";
  const currency = company?.currency ?? null;
  const packId = company?.packId ?? null;
  const settings: ExportSettings = useMemo(
    () => ({ business: name, money: makeMoney(currency, localeForPack(packId)), books: bookRecorder }),
    [name, currency, packId],
  );
  return <ExportSettingsProvider value={settings}>{children}</ExportSettingsProvider>;
}
