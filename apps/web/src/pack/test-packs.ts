// Packs and summaries for the console's tests, shaped as the engine and the
// pack builder write them.
import { zipStored } from "@/kit/export/zip";
import type { PackFile } from "./pack-file";

/** A practice summary as `practiceSummary` answers it (extra fields included). */
export function engineSummary(overrides: Record<string, unknown> = {}): Record<string, unknown> {
  return {
    companyName: "Duka la Mama",
    packId: "ke",
    currency: "KES",
    fiscalYearStart: "01-01",
    startDate: "2026-01-01",
    periodEnd: "2026-11-30",
    today: "2026-12-19",
    lockDate: null,
    locked: false,
    vatRegistered: true,
    taxesReviewed: false,
    bank: { statementLines: 3, bookLines: 1, oldest: "2026-11-04", reviewInbox: 2, missingReceipts: 1 },
    paye: { hasPayroll: true, owed: 1_250_000, dueDate: "2027-01-09", period: "2026-12", periodRunPosted: false },
    etims: { total: 10, waiting: 0, failed: 0, oldestWaiting: null },
    filed: [],
    ...overrides,
  };
}

export function packJson(overrides: Record<string, unknown> = {}): Record<string, unknown> {
  return {
    kind: "tavoro.practice",
    v: 1,
    lineage: "a1b2c3",
    name: "Duka la Mama",
    packId: "ke",
    madeAt: "2026-12-02T08:30:00.000Z",
    period: { from: "2026-11-01", to: "2026-11-30" },
    summary: engineSummary(),
    ...overrides,
  };
}

export function packZip(json: unknown = packJson()): Uint8Array {
  const data =
    ArrayBuffer.isView(json) ? (json as Uint8Array) : new TextEncoder().encode(typeof json === "string" ? json : JSON.stringify(json));
  return zipStored([
    { path: "1-trial-balance.pdf", data: new TextEncoder().encode("%PDF-1.4") },
    { path: "practice.json", data },
  ]);
}

export type { PackFile };
