// What a customer may still withhold VAT on when paying an invoice: offered only in
// Kenyan books with withholding on, for an invoice that carries VAT.
import { useQuery } from "@tanstack/react-query";
import { customerWithheldOffered, vatableLeft } from "@/books/withholding/customer-withholding";
import { moduleOn } from "@/page/gate";
import { useFrame } from "@/page/frame-context";
import type { Invoice } from "./sales-types";

/** The VAT-able value left on the invoice, or null when the payment dialog does not offer it. */
export function useWithholdable(invoice: Invoice): number | null {
  const frame = useFrame();
  const offered =
    customerWithheldOffered({
      packId: (frame.packId ?? "").toLowerCase(),
      withholdingOn: frame.modulesReady && moduleOn(frame.gate, "withholding"),
      invoiceTax: invoice.tax,
    }) && frame.offers("customerWithholdingLeft");
  // Read again with the books, so a credit note or a certificate since is counted.
  const left = useQuery({
    queryKey: ["db", "customerWithholdingLeft", invoice.id],
    queryFn: () => vatableLeft(invoice.id),
    enabled: offered,
  });
  if (!offered || !left.isSuccess) return null;
  return left.data;
}
