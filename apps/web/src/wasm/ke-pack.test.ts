// @vitest-environment node
import { DbError } from "@/base/db-error";
import { serveBuiltModules, TEST_MODULE_URLS } from "./test-modules";

vi.mock("./asset-urls", () => TEST_MODULE_URLS);

const { loadCoreModule } = await import("./core");
const { kePack } = await import("./ke-pack");

const SALES_HEADER =
  '"PIN of Purchaser","Name of Purchaser","ETR Serial Number","Invoice Date","Invoice Number",' +
  '"Description of Goods/Services","Taxable Value (Ksh)","Amount of VAT (Ksh) (Taxable Value*16%)",' +
  '"Relevant Invoice Number","Relevant Invoice Date"\r\n';

const sale = (customerName: string, rateBps: number, taxable: number) => ({
  entryId: "entry-1",
  customerPin: "P051234567X",
  customerName,
  invoiceDate: "2026-03-05",
  invoiceNumber: "INV-7",
  taxable,
  vat: (taxable * rateBps) / 10000,
  rateBps,
});

describe("the Kenyan pack in the core module (the real build)", () => {
  beforeAll(async () => {
    serveBuiltModules();
    await loadCoreModule();
  });
  afterAll(() => vi.unstubAllGlobals());

  it("splits VAT sales into Sections B and D under one header", () => {
    const files = kePack.itaxVatSales([sale("Acme Ltd", 1600, 1_000_000), sale("Fuel Co", 800, 250_000)]);
    expect(files.countB).toBe(1);
    expect(files.countD).toBe(1);
    expect(files.sectionB).toBe(
      SALES_HEADER + '"P051234567X","Acme Ltd","","05/03/2026","INV-7","","10000.00","1600.00","",""\r\n',
    );
    expect(files.sectionD).toBe(
      SALES_HEADER + '"P051234567X","Fuel Co","","05/03/2026","INV-7","","2500.00","200.00","",""\r\n',
    );
    expect(kePack.itaxVatSales([], false)).toEqual({ sectionB: "", sectionD: "", countB: 0, countD: 0 });
  });

  it("guards a name that looks like a formula but keeps a negative amount a number", () => {
    const csv = kePack.itaxVatPurchases(
      [
        {
          supplierPin: "P051234567X",
          supplierName: "=HYPERLINK(\"http://x\")",
          invoiceDate: "2026-03-09",
          invoiceNumber: "CN-1",
          taxable: -5,
          vat: 0,
        },
      ],
      false,
    );
    expect(csv).toBe('"","P051234567X","\'=HYPERLINK(""http://x"")","09/03/2026","CN-1","","","-0.05","0.00","",""\r\n');
    expect(kePack.itaxVatPurchases([]).startsWith('"Type of Purchase"')).toBe(true);
    expect(kePack.itaxVatPurchases([])).toContain('"Amount of VAT (Ksh) (Taxable Value * 16%)"');
  });

  it("writes the eTIMS purchases list and a worksheet", () => {
    expect(
      kePack.etimsPurchasesList([
        {
          supplierPin: "A123456789B",
          supplierName: "Mama Mboga",
          invoiceDate: "2026-01-31",
          invoiceNumber: "KRA/0001",
          description: "Greens",
          amount: 5,
        },
      ]),
    ).toBe(
      '"PIN of Supplier","Name of Supplier","Invoice Date","Invoice Number","Description of Goods/Services",' +
        '"Amount (Ksh)"\r\n"A123456789B","Mama Mboga","31/01/2026","KRA/0001","Greens","0.05"\r\n',
    );
    const sheet = kePack.taxWorksheet({
      title: "Turnover Tax working",
      period: { from: "2026-03-01", to: "2026-03-31" },
      business: "Kiosk",
      pin: "A123456789B",
      whereOnItax: "Turnover Tax return",
      summary: ["Gross sales 100.00, TOT 1.50."],
      lines: [
        { label: "TOT rate", amount: null, note: "1.5%" },
        { label: "TOT payable", amount: 150 },
      ],
      notes: [],
    });
    const lines = sheet.split("\r\n");
    expect(lines.slice(0, 4)).toEqual([
      '"Turnover Tax working"',
      '"Period","01/03/2026 to 31/03/2026"',
      '"Business","Kiosk"',
      '"KRA PIN","A123456789B"',
    ]);
    expect(lines).toContain('"Item","Amount (KES)","Note"');
    expect(lines).toContain('"TOT payable","1.50",""');
    expect(lines.at(-2)).toBe('"Notes"');
  });

  it("checks purchase evidence and buyer-initiated invoices", () => {
    const purchase = { accountCode: "5000", supplierPin: "p051 234 567x", invoiceRef: "KRA/0001" };
    expect(kePack.purchaseEvidenceCheck(purchase)).toBe("ok");
    expect(kePack.purchaseEvidenceCheck({ ...purchase, accountCode: "6100" })).toBe("exempt");
    expect(kePack.purchaseEvidenceCheck({ ...purchase, accountCode: "6100" }, ["7000"])).toBe("ok");
    expect(kePack.purchaseEvidenceCheck({ ...purchase, supplierPin: "P12" })).toBe("invalid-pin");
    expect(kePack.biiStatus({ raisedOn: "2026-03-01" }, "2026-03-20")).toEqual({ status: "pending", daysLeft: 11 });
    expect(kePack.biiStatus({ raisedOn: "2026-03-01" }, "2026-03-21")).toEqual({ status: "remind", daysLeft: 10 });
    expect(kePack.biiStatus({ raisedOn: "2026-03-01", rejectedOn: "2026-03-02" }, "2026-03-05").status).toBe(
      "rejected",
    );
  });

  it("estimates the extra income tax and words the WhatsApp messages", () => {
    const bands = {
      bands: [
        { upTo: 28_800_000, rateBps: 1000 },
        { upTo: 38_800_000, rateBps: 2500 },
        { upTo: null, rateBps: 3000 },
      ],
      relief: 2_880_000,
    };
    const input = { profitToDate: 100_000_000, period: { from: "2025-01-01", to: "2025-12-31" }, disallowed: 10_000_000 };
    expect(kePack.disallowedTaxEstimate(input, bands)).toBe(3_000_000);
    expect(kePack.disallowedTaxEstimate(input)).toBe(3_000_000);
    expect(() => kePack.disallowedTaxEstimate({ ...input, disallowed: -1 }, bands)).toThrow(DbError);

    expect(
      kePack.supplierAskMessage({
        supplier: "Juma",
        business: "Kiosk",
        amount: 123_450,
        date: "2026-03-05",
        businessPin: "P051234567X",
      }),
    ).toBe(
      "Hello Juma, this is Kiosk.\n" +
        "Please send me the eTIMS invoice for my purchase of KSh 1,234.50 on 5 Mar 2026, with my KRA PIN P051234567X on it.\n" +
        "KRA only accepts expenses backed by an eTIMS invoice. Thank you!",
    );
    expect(kePack.sellerReminderMessage({ seller: "  ", business: "Kiosk", amount: 100, date: "2026-03-05" })).toBe(
      "Hello there, this is Kiosk.\n" +
        'You will get an SMS from KRA about my purchase of KSh 1.00 on 5 Mar 2026 (a "buyer-initiated invoice").\n' +
        "Please approve it by following the SMS (or dial *222#). It costs you nothing and it helps me keep my records right.\n" +
        "If it isn't approved within 30 days, KRA cancels it. Thank you!",
    );
    expect(() => kePack.sellerReminderMessage({ seller: "Mama", business: "Kiosk", amount: 1, date: "9 Jan" })).toThrow(
      "Enter a valid date in YYYY-MM-DD format",
    );
  });

  it("works a month's statutory pay and reads the HR rules", () => {
    const pay = kePack.statutoryDeductions({ gross: 5_000_000 }, "2025-02-01");
    expect(pay.result.netPay).toBe(3_902_915);
    expect(pay.warnings).toEqual(["This dated rate table has not been verified against primary sources."]);
    expect(kePack.statutoryDeductions({ gross: 10_000_000 }, "2026-02-01").warnings).toEqual([]);
    expect(() => kePack.statutoryDeductions({ gross: 1 }, "2025-01-31")).toThrow("No Kenyan payroll rates before 2025-02-01");
    expect(Object.keys(kePack.hrPack()).length).toBeGreaterThan(0);
  });
});
