import { createdBillId, decimalText, etimsRecordOf, fileProblem, formFromCapture, formProblems, purchaseDraft, twoReadings, WRONG_TYPE, EMPTY_FILE, type BillField, type CapturedBill, type KraPurchase } from "./capture-rules";

const field = (value: string | null, flagged = false): BillField => ({ value, source: value === null ? "missing" : "agreed", flagged, reasons: [] });

function captured(change: Partial<CapturedBill> = {}): CapturedBill {
  return {
    status: "draft",
    supplierName: field("Savanna Petroleum Services Ltd"),
    supplierPin: field("P051234567X"),
    supplierMatch: "new",
    supplierCandidates: [],
    invoiceNumber: field("INV-26-0417"),
    date: field("2026-12-14"),
    subtotal: field("1000.00"),
    vat: field("160.00"),
    total: field("1160.00"),
    lines: [
      { description: "Diesel", quantity: "3", amount: field("900.00") },
      { description: "Oil", quantity: "3", amount: field("100.00") },
    ],
    currency: "KES",
    arithmeticOk: true,
    fromKra: false,
    usualAccountId: null,
    warnings: [],
    tainted: true,
    ...change,
  };
}

const keys = () => {
  let next = 0;
  return () => `k${++next}`;
};

describe("the form a capture opens", () => {
  it("prices a line by unit only when the quantity divides it into whole cents", () => {
    const form = formFromCapture(captured(), keys());
    expect(form.lines.map((line) => [line.quantity, line.unitPrice, line.tax])).toEqual([
      ["3", 30000, "standard:1600"],
      ["1", 10000, "standard:1600"],
    ]);
    expect(form.pricesIncludeVat).toBe(false);
  });

  it.each<[string, Partial<CapturedBill>, Partial<ReturnType<typeof formFromCapture>>]>([
    ["an exact supplier is chosen", { supplierMatch: "exact", supplierCandidates: [{ contactId: "c-1", name: "Savanna" }] }, { contactId: "c-1" }],
    ["similar suppliers leave the choice open", { supplierMatch: "must_ask", supplierCandidates: [{ contactId: "c-1", name: "Savanna" }] }, { contactId: null }],
    ["a date that is no day is left to pick", { date: field("14/12/2026", true) }, { date: "" }],
    ["lines that make up the total include VAT", { total: field("1000.00"), subtotal: field("862.07") }, { pricesIncludeVat: true }],
  ])("%s", (_, change, expected) => {
    expect(formFromCapture(captured(change), keys())).toMatchObject(expected);
  });

  it("gives a bill without VAT no-VAT lines, and one without lines a line to fill", () => {
    const form = formFromCapture(captured({ vat: field(null), lines: [], usualAccountId: "a-1" }), keys());
    expect(form.lines).toHaveLength(1);
    expect(form.lines[0]).toMatchObject({ tax: "non_vat:0", accountId: "a-1", unitPrice: null });
  });
});

describe("the bill proposed", () => {
  it("sends decimal texts, the invoice number and the account or item of each line", () => {
    const form = formFromCapture(captured(), keys());
    form.lines[0]!.accountId = "a-1";
    form.lines[1]!.itemId = "i-1";
    form.lines[1]!.quantity = "1,000";
    expect(purchaseDraft(form, "c-9")).toEqual({
      contactId: "c-9",
      date: "2026-12-14",
      supplierNumber: "INV-26-0417",
      amountBasis: "exclusive",
      lines: [
        { description: "Diesel", quantity: "3", unitPrice: "300.00", accountId: "a-1", taxClass: "standard" },
        { description: "Oil", quantity: "1000", unitPrice: "100.00", itemId: "i-1", taxClass: "standard" },
      ],
    });
    expect([decimalText(5), decimalText(123450)]).toEqual(["0.05", "1234.50"]);
  });

  it("names what the form lacks before anything is sent", () => {
    const form = { ...formFromCapture(captured({ supplierName: field(null), date: field(null) }), keys()) };
    form.lines[1]!.unitPrice = null;
    form.lines[0]!.accountId = "a-1";
    expect(formProblems(form)).toEqual([
      "Choose the supplier, or enter the new supplier's name.",
      "Enter the bill's date.",
      "Choose an account or item for line 2.",
      "Enter the unit price of line 2.",
    ]);
  });

  it("finds the created bill in the applied change's receipt", () => {
    const receipt = { documents: [{ kind: "bill_line", id: "l-1" }, { kind: "bill", id: "b-1" }] };
    expect(createdBillId({ receipt })).toBe("b-1");
    expect(createdBillId({ receipt: null })).toBeNull();
  });
});

describe("the file and the reader's answer", () => {
  it.each([
    [{ type: "application/pdf", size: 8 }, null],
    [{ type: "image/jpeg", size: 8 }, null],
    [{ type: "text/plain", size: 10 }, WRONG_TYPE],
    [{ type: "image/png", size: 0 }, EMPTY_FILE],
    [{ type: "image/webp", size: 9 }, "too big"],
  ])("%o is refused with %s", (file, problem) => {
    expect(fileProblem(file, 8, "too big")).toBe(problem);
  });

  it("takes exactly two readings that are records", () => {
    expect(twoReadings([{}, {}])).toHaveLength(2);
    expect(twoReadings([{}])).toBeNull();
    expect(twoReadings([{}, "x"])).toBeNull();
    expect(twoReadings([{}, {}, {}])).toBeNull();
  });
});

describe("KRA's record of the bill read", () => {
  const purchase = (change: Partial<KraPurchase> = {}): KraPurchase => ({
    supplierName: "Savanna Petroleum Services Ltd",
    supplierPin: "P051234567X",
    invoiceNumber: "INV-26-0417",
    date: "2026-12-14",
    total: 2_303_760,
    tax: 317_760,
    ...change,
  });
  const reading = { supplierPin: " p051234567x", invoiceNumber: "inv-26-0417 " };

  it("is the purchase with the PIN and invoice number the first reading found", () => {
    expect(etimsRecordOf([reading, {}], [purchase({ invoiceNumber: "INV-26-0416" }), purchase()])).toEqual({
      supplierPin: "P051234567X",
      supplierName: "Savanna Petroleum Services Ltd",
      invoiceNumber: "INV-26-0417",
      date: "2026-12-14",
      vat: "3177.60",
      total: "23037.60",
    });
  });

  it("is none without both keys read, or without a whole KRA purchase", () => {
    for (const [passes, purchases] of [
      [[{ supplierPin: "P051234567X" }, {}], [purchase()]],
      [[reading, {}], [purchase({ supplierPin: "P059999999Z" })]],
      [[reading, {}], [purchase({ total: null })]],
      [[reading, {}], []],
    ] as [object[], KraPurchase[]][]) {
      expect(etimsRecordOf(passes, purchases)).toBeNull();
    }
  });
});
