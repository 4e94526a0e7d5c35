// The invoice on paper, read back as the PDF's text: the business's header and KRA's receipt.
import { formatStampText, makeMoney } from "@/kit";
import { invoicePdf, type InvoicePaper } from "./invoice-pdf";
import type { Invoice } from "./sales-types";

vi.mock("@/wasm/core", () => import("@/kit/test/fake-core"));

const nairobi = new Intl.DateTimeFormat("en-CA", { timeZone: "Africa/Nairobi", year: "numeric", month: "2-digit", day: "2-digit", hour: "2-digit", minute: "2-digit", hourCycle: "h23" });
const clock = {
  day: (at: string) => nairobi.format(new Date(at)).slice(0, 10),
  time: (at: string) => nairobi.format(new Date(at)).slice(12, 17),
};
const PAPER: InvoicePaper = {
  business: "Duka la Mama",
  businessTaxId: "P051234567X",
  businessPhone: "0712 345678",
  tillNumber: "123456",
  vatRegistered: true,
  money: makeMoney("KES", "en-KE"),
  formatDate: (date) => date,
  formatStamp: (stamp) => formatStampText(stamp, clock),
};
const INVOICE = {
  number: "INV-0007",
  customerName: "Wanjiru Traders",
  issueDate: "2026-12-31",
  dueDate: "2027-01-30",
  status: "issued",
  lines: [],
  subtotal: 0,
  tax: 0,
  total: 0,
  amountPaid: 0,
  credited: 0,
  outstanding: 0,
  notes: null,
  etims: { invoiceNumber: "KRACU0100000123/45", receiptNumber: "45", cuDateTime: "2026-12-31T11:14:03", signedAt: "2026-12-31T08:14:03Z" },
} as unknown as Invoice;

const shown = (invoice: Invoice, paper: InvoicePaper) => [...new TextDecoder("latin1").decode(invoicePdf(invoice, paper)).matchAll(/\((.*)\) Tj/g)].map((match) => match[1]);

describe("the invoice PDF", () => {
  it("heads the invoice with the business's PIN, phone and M-PESA till, and leaves out what Settings lacks", () => {
    expect(shown(INVOICE, PAPER)).toEqual(expect.arrayContaining(["Duka la Mama", "PIN P051234567X", "Tel 0712 345678", "M-PESA till 123456"]));
    const bare = shown(INVOICE, { ...PAPER, businessPhone: " ", tillNumber: null });
    expect(bare.filter((text) => /^(Tel|M-PESA till) /.test(text!))).toEqual([]);
  });

  it("gives KRA's times as a date and time of day in the book's zone, never as ISO text", () => {
    const texts = shown(INVOICE, PAPER);
    expect(texts.filter((text) => text === "31 Dec 2026, 11:14")).toHaveLength(2);
    expect(texts.filter((text) => /\d{4}-\d{2}-\d{2}T/.test(text!))).toEqual([]);
  });
});
