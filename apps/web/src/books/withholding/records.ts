// The engine's withholding records as the screens read them, and the reads they share
// under the `db` query keys that every write marks stale.
import { queryOptions } from "@tanstack/react-query";
import type { WithholdingKind } from "@/bill-withholding/codes";
import { db } from "@/engine/client";

export { codesQuery, settingsQuery, type WhtCode, type WithholdingKind, type WithholdingSettings } from "@/bill-withholding/codes";
export type CertificateKind = WithholdingKind | "customer_vat";
export type CertificateStatus = "to_file" | "filed" | "reversed";

export interface WithholdingCertificate {
  id: string;
  contactId: string;
  supplierPin: string;
  supplierName: string;
  date: string;
  code: string;
  kind: CertificateKind;
  taxable: number;
  amount: number;
  rateBps: number;
  entryId: string;
  billId: string | null;
  invoiceId: string | null;
  certificateNumber: string | null;
  paymentReference: string | null;
  status: CertificateStatus;
  note: string | null;
}

export interface WithholdingReportRow {
  month: string;
  kind: WithholdingKind;
  code: string;
  taxable: number;
  amount: number;
  toFile: number;
}

export interface BulkFile {
  layout: { id: string; name: string; columns: string[]; verified: boolean };
  csv: string;
  count: number;
  total: number;
  warnings: string[];
}

export const certificatesQuery = queryOptions({
  queryKey: ["db", "withholdingCertificates"],
  queryFn: () => db.withholdingCertificates() as Promise<WithholdingCertificate[]>,
  meta: { inlineError: true },
});

export const reportQuery = queryOptions({
  queryKey: ["db", "withholdingReport"],
  queryFn: () => db.withholdingReport() as Promise<WithholdingReportRow[]>,
  meta: { inlineError: true },
});

// A worksheet over a day that holds no certificate answers only its layout, so this
// is how the screen learns whether a kind's columns are confirmed.
export const LAYOUT_PROBE_DAY = "2000-01-01";

export const layoutVerifiedQuery = (kind: WithholdingKind) =>
  queryOptions({
    queryKey: ["db", "withholdingItaxCsv", "layout", kind],
    queryFn: async () => {
      const file = (await db.withholdingItaxCsv({ from: LAYOUT_PROBE_DAY, to: LAYOUT_PROBE_DAY, kind })) as BulkFile;
      return file.layout.verified;
    },
    meta: { inlineError: true },
  });
