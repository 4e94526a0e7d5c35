// The partner course's certificate: one landscape page drawn with the kit's
// PDF writer, with a double border and the words a certificate carries.
import { A4, PRODUCT_NAME, PdfWriter, exportFileName, measure, slug, wrap } from "@/kit";
import type { Certificate } from "./partners-api";
import { longDay } from "@/clients/client-parts";

export const CERTIFICATE_NOTE =
  "This certificate shows the holder completed Tavoro's own course on using Tavoro. It is not a KRA approval or certification.";

export function certificateFileName(holder: string): string {
  return `${exportFileName("partner-certificate", slug(holder) || "holder")}.pdf`;
}

export function certificatePdf(certificate: Certificate): Uint8Array {
  const pdf = new PdfWriter({ width: A4.height, height: A4.width });
  const { width, height } = pdf;
  pdf.addPage();
  pdf.line(24, 24, width - 24, 24, 2);
  pdf.line(width - 24, 24, width - 24, height - 24, 2);
  pdf.line(width - 24, height - 24, 24, height - 24, 2);
  pdf.line(24, height - 24, 24, 24, 2);
  pdf.line(32, 32, width - 32, 32, 0.6);
  pdf.line(width - 32, 32, width - 32, height - 32, 0.6);
  pdf.line(width - 32, height - 32, 32, height - 32, 0.6);
  pdf.line(32, height - 32, 32, 32, 0.6);

  const centred = (y: number, text: string, font: "F1" | "F2" = "F1", size = 12, color: "dark" | "grey" = "dark") =>
    pdf.text((width - measure(text, font, size)) / 2, y, text, { font, size, color });

  // The words sit a little below the middle of the page, as a printed certificate's do.
  const top = height - 140;
  centred(top, PRODUCT_NAME, "F2", 16, "grey");
  centred(top - 50, "Certificate of completion", "F2", 30);
  centred(top - 110, certificate.holder, "F2", 24);
  pdf.line(width / 2 - 160, top - 122, width / 2 + 160, top - 122, 0.8);
  centred(top - 146, `of ${certificate.firm}`, "F1", 14);
  centred(top - 178, "has completed the Tavoro partner course", "F1", 14);
  centred(top - 216, `Score: ${certificate.score}%`, "F1", 12);
  centred(top - 234, `Date: ${longDay(certificate.date)}`, "F1", 12);
  centred(top - 262, `Certificate number: ${certificate.id}`, "F2", 11);
  centred(top - 280, `Course edition ${certificate.edition}`, "F1", 11, "grey");
  let y = top - 322;
  for (const line of wrap(CERTIFICATE_NOTE, "F1", 10, width / 2)) {
    centred(y, line, "F1", 10, "grey");
    y -= 14;
  }
  centred(y - 8, "Tavoro confirms a certificate from its number.", "F1", 10, "grey");
  return pdf.toBytes({ title: `Certificate ${certificate.id}`, author: PRODUCT_NAME });
}
