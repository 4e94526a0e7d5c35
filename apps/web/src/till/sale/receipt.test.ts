import { codeLines, labelLine, receiptBusiness, receiptLines, receiptPdf, wrapWords, type ReceiptSale } from "./receipt";

const format = { money: (minor: number) => (minor / 100).toFixed(2), quantity: String };
const SALE: ReceiptSale = {
  number: "INV-0042",
  date: "2026-03-10",
  time: "14:05",
  till: "Front",
  cashier: "Otieno",
  customerName: "Walk-in customer",
  lines: [
    { description: "Sugar 1kg", quantity: 2, unitPrice: 18_050, discount: 1_000, amount: 36_100, batches: [] },
    { description: "Milk 500ml", quantity: 1, unitPrice: 6_000, discount: 0, amount: 6_000, batches: [{ batchNo: "M-7", expiryDate: "2026-03-20" }, { batchNo: "M-8", expiryDate: null }] },
  ],
  discount: 1_000,
  total: 41_100,
  vat: 4_980,
  tenders: [
    { kind: "cash", amount: 30_000 },
    { kind: "mpesa", reference: "QJK7X2L9PA", amount: 20_000 },
  ],
  change: 8_900,
};
const BUSINESS = { name: "Duka la Mama", address: null, phone: "0712 345 678", pin: "P051234567X" };

describe("the receipt's text", () => {
  it("wraps words at the width and cuts a word longer than it", () => {
    expect(wrapWords("Maize flour  2kg", 10)).toEqual(["Maize", "flour 2kg"]);
    expect(wrapWords("ABCDEFGHIJKL x", 5)).toEqual(["ABCDE", "FGHIJ", "KL x"]);
  });

  it.each([
    ["a short label", "TOTAL", "411.00", 32, ["TOTAL                     411.00"]],
    ["a long name with the amount on its last line", "Premium long grain basmati rice 5kg bag", "1,250.00", 32, ["Premium long grain basmati rice", "5kg bag                 1,250.00"]],
    ["a last line too full for the amount", "Premium long grain basmati rice", "1,250.00", 32, ["Premium long grain basmati rice", "                        1,250.00"]],
  ])("%s", (_, label, value, width, lines) => {
    expect(labelLine(label, value, width)).toEqual(lines);
    for (const each of lines) expect(each.length).toBeLessThanOrEqual(width);
  });

  it("groups a long code by four and cuts it at the width", () => {
    expect(codeLines("ABCD-EFGHIJKLMN", 12)).toEqual(["ABCD-EFGH-IJ", "KL-MN"]);
  });

  it("lays out a walk-in sale on 58 mm paper: no customer line, discounts negative, batches, tenders with references and change", () => {
    const lines = receiptLines(BUSINESS, SALE, 32, format);
    expect(lines.every((each) => each.length <= 32)).toBe(true);
    expect(lines.slice(0, 4)).toEqual(["          Duka la Mama", "          0712 345 678", "        PIN: P051234567X", "-".repeat(32)]);
    expect(lines.some((each) => each.startsWith("Customer"))).toBe(false);
    expect(lines).toEqual(
      expect.arrayContaining([
        "Receipt                 INV-0042",
        "Date          10 Mar 2026, 14:05",
        "Sugar 1kg                 361.00",
        "  2 x 180.50",
        "  Discount                -10.00",
        "  Batch M-7 exp 2026-03-20",
        "  Batch M-8",
        "Discount                  -10.00",
        "M-PESA QJK7X2L9PA         200.00",
        "Change                     89.00",
      ]),
    );
    expect(lines.at(-1)).toBe("           Thank you");
  });

  it("names a customer, and marks a reprint as a copy at both ends", () => {
    const lines = receiptLines(BUSINESS, { ...SALE, customerName: "Mama Njeri" }, 48, format, true);
    expect(lines.slice(0, 3)).toEqual(["", `${" ".repeat(18)}*** COPY ***`, ""]);
    expect(lines.slice(-3)).toEqual(["", `${" ".repeat(18)}*** COPY ***`, ""]);
    expect(lines).toContain(`Customer${" ".repeat(30)}Mama Njeri`);
  });

  it("heads the receipt and its PDF with the business's phone and M-PESA till from Settings", () => {
    const business = receiptBusiness("Duka la Mama", { phone: " 0712 345 678 ", taxId: "P051234567X", tillNumber: "123456" });
    const lines = receiptLines(business, SALE, 32, format);
    expect(lines.slice(0, 5)).toEqual(["          Duka la Mama", "          0712 345 678", "        PIN: P051234567X", "      M-PESA till: 123456", "-".repeat(32)]);
    const pdf = new TextDecoder("latin1").decode(receiptPdf(lines, { title: "Receipt INV-0042", author: business.name, paper: 58 }));
    for (const text of ["0712 345 678", "M-PESA till: 123456"]) expect(pdf).toContain(`${text}) Tj`);
  });
});
