// What a customer may still withhold VAT on when paying an invoice: offered only in
// Kenyan books with withholding on, for an invoice that carries VAT.
import { useQuery } from "@tanstack/react-query";
import { certificatesQuery } from "@/books/withholding/records";
import { customerWithheldOffered, vatableLeft } from "@/books/withholding/customer-withholding";
import { moduleOn } from "@/page/gate";
import { useFrame } from "@/page/frame-context";
import { core } from "@/wasm/core";
import { storedLineNets } from "./sales-rules";
import type { Invoice } from "./sales-types";

/** The VAT-able value left on the invoice, or null when the payment dialog does not offer it. */
export function useWithholdable(invoice: Invoice): number | null {
  const frame = useFrame();
  const offered =
    customerWithheldOffered({
      packId: (frame.packId ?? "").toLowerCase(),
      withholdingOn: frame.modulesReady && moduleOn(frame.gate, "withholding"),
      invoiceTax: invoice.tax,
    }) && frame.offers("withholdingCertificates");
  const certificates = useQuery({ ...certificatesQuery, enabled: offered });
  if (!offered || !certificates.isSuccess) return null;
  return vatableLeft(invoice.id, storedLineNets(invoice.lines, core.saleTotals), certificates.data);
}
