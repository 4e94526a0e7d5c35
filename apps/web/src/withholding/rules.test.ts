// @vitest-environment node
// The withholding screen's rules: rates in words, which certificates each tab lists and
// in what order, the certificate cell, the cards, the months, the worksheet's words and
// the settings' pairs and changes. Month ends come from the real core module.
import { serveBuiltModules, TEST_MODULE_URLS } from "@/wasm/test-modules";
import type { WhtCode, WithholdingCertificate, WithholdingReportRow } from "@/books/withholding/records";

vi.mock("@/wasm/asset-urls", () => TEST_MODULE_URLS);

const { loadCoreModule } = await import("@/wasm/core");
const rules = await import("./rules");

beforeAll(async () => {
  serveBuiltModules();
  await loadCoreModule();
});
afterAll(() => vi.unstubAllGlobals());

function certificate(fields: Partial<WithholdingCertificate>): WithholdingCertificate {
  return {
    id: "c",
    contactId: "acme",
    supplierPin: "P051234567X",
    supplierName: "Acme Ltd",
    date: "2025-03-05",
    code: "professional_resident",
    kind: "income",
    taxable: 1_000_000,
    amount: 50_000,
    rateBps: 500,
    entryId: "e",
    billId: "b",
    invoiceId: null,
    certificateNumber: null,
    paymentReference: null,
    status: "to_file",
    note: null,
    ...fields,
  };
}

const code = (fields: Partial<WhtCode>): WhtCode => ({
  id: "vat",
  name: "VAT withheld by appointed agents",
  kind: "vat",
  resident: true,
  rateBps: 200,
  verified: true,
  source: "",
  note: "",
  ...fields,
});

describe("rates", () => {
  it.each([
    [1500, "15%"],
    [200, "2%"],
    [750, "7.5%"],
    [125, "1.25%"],
    [1, "0.01%"],
    [0, "0%"],
    [10_000, "100%"],
  ])("%d basis points read %s", (bps, text) => {
    expect(rules.ratePercent(bps)).toBe(text);
  });
});

describe("the certificate tabs", () => {
  const rows = [
    certificate({ id: "late", date: "2025-04-02" }),
    certificate({ id: "early", date: "2025-03-01" }),
    certificate({ id: "filed-old", date: "2025-01-10", status: "filed", certificateNumber: "KRA1" }),
    certificate({ id: "filed-new", date: "2025-02-10", status: "filed", certificateNumber: "KRA2" }),
    certificate({ id: "reversed-numbered", date: "2025-01-20", status: "reversed", certificateNumber: "KRA3" }),
    certificate({ id: "reversed-bare", date: "2025-05-01", status: "reversed" }),
    certificate({ id: "customer", billId: null, invoiceId: "inv", kind: "customer_vat", code: "vat", status: "filed", certificateNumber: "C1" }),
  ];
  const ids = (tab: "to_file" | "filed" | "customers") => rules.rowsOfTab(tab, rows).map((row) => row.id);

  it("lists suppliers' rows to file oldest first, and filed ones newest first", () => {
    expect(ids("to_file")).toEqual(["early", "late"]);
    expect(ids("filed")).toEqual(["filed-new", "reversed-numbered", "filed-old"]);
    expect(ids("customers")).toEqual(["customer"]);
  });

  it("lists a reversed supplier certificate without a number under no supplier tab", () => {
    expect([...ids("to_file"), ...ids("filed"), ...ids("customers")]).not.toContain("reversed-bare");
  });

  it.each([
    [{ status: "to_file" as const }, { kind: "enter" }],
    [{ status: "filed" as const, certificateNumber: "KRA1" }, { kind: "number", number: "KRA1", reversed: false }],
    [{ status: "reversed" as const, certificateNumber: "KRA3" }, { kind: "number", number: "KRA3", reversed: true }],
    [{ status: "reversed" as const }, { kind: "reversed" }],
  ])("a certificate %o shows %o", (fields, cell) => {
    expect(rules.certificateCell(certificate(fields))).toEqual(cell);
  });

  it("names the type by its code with the rate, and a customer's VAT in its own words", () => {
    const codes = new Map([["professional_resident", code({ id: "professional_resident", name: "Professional fees (resident)", kind: "income", rateBps: 500 })]]);
    expect(rules.typeLabel(certificate({}), codes)).toBe("Professional fees (resident) · 5%");
    expect(rules.typeLabel(certificate({ code: "gone_resident", rateBps: 750 }), codes)).toBe("gone_resident · 7.5%");
    expect(rules.typeLabel(certificate({ kind: "customer_vat", code: "vat", rateBps: 200 }), codes)).toBe("VAT withheld by customer · 2%");
  });

  it("sums what is still to file for the card", () => {
    expect(rules.toFileSummary(rows)).toEqual({ amount: 100_000, count: 2 });
    expect(rules.countWord(1, "certificate", "certificates")).toBe("1 certificate");
    expect(rules.countWord(0, "certificate", "certificates")).toBe("0 certificates");
  });
});

describe("by month", () => {
  const row = (fields: Partial<WithholdingReportRow>): WithholdingReportRow => ({
    month: "2025-03",
    kind: "income",
    code: "professional_resident",
    taxable: 0,
    amount: 0,
    toFile: 0,
    ...fields,
  });
  const report = [
    row({ month: "2025-02", code: "professional_resident", amount: 500, toFile: 0 }),
    row({ month: "2025-03", kind: "vat", code: "vat", amount: 9_000, toFile: 9_000 }),
    row({ month: "2025-03", code: "contractual_resident", amount: 300, toFile: 0 }),
    row({ month: "2025-03", code: "professional_resident", amount: 5_000, toFile: 2_000 }),
  ];

  it("groups newest month first, rows by kind then larger amounts, with totals and kinds", () => {
    const [march, february] = rules.monthGroups(report);
    expect(march!.month).toBe("2025-03");
    expect(march!.rows.map((each) => each.code)).toEqual(["professional_resident", "contractual_resident", "vat"]);
    expect(march).toMatchObject({ amount: 14_300, toFile: 11_000, kinds: ["income", "vat"] });
    expect(february).toMatchObject({ month: "2025-02", amount: 500, toFile: 0, kinds: ["income"] });
    expect(rules.withheldInMonth(report, "2025-03")).toBe(14_300);
    expect(rules.withheldInMonth(report, "2025-04")).toBe(0);
  });

  it.each([
    ["2025-02", { from: "2025-02-01", to: "2025-02-28" }],
    ["2024-02", { from: "2024-02-01", to: "2024-02-29" }],
    ["2025-12", { from: "2025-12-01", to: "2025-12-31" }],
    ["2025-04", { from: "2025-04-01", to: "2025-04-30" }],
  ])("the worksheet of %s runs %o", (month, range) => {
    expect(rules.monthRange(month)).toEqual(range);
  });

  it("names the file by kind and month, and keeps the warnings other than the unverified columns", () => {
    expect(rules.itaxFileName("income", "2025-03")).toBe("itax-withholding-income-2025-03.csv");
    const pinless = "Add the supplier PIN for Bee Farm before filing; this certificate retains its original facts.";
    expect(
      rules.savedToast({ count: 1, warnings: ["Unverified iTax columns. Compare with the current return template before filing.", pinless] }),
    ).toEqual({ title: "iTax CSV saved · 1 row", warnings: [pinless] });
    expect(rules.savedToast({ count: 3, warnings: [] }).title).toBe("iTax CSV saved · 3 rows");
  });
});

describe("settings", () => {
  const codes = [
    code({}),
    code({ id: "professional_resident", name: "Professional fees (resident)", kind: "income", rateBps: 500 }),
    code({ id: "professional_nonresident", name: "Professional fees (non-resident)", kind: "income", resident: false, rateBps: 2000 }),
    code({ id: "commercial_rent_resident", name: "Commercial rent (resident)", kind: "income", rateBps: 1000, verified: false }),
    code({ id: "commercial_rent_nonresident", name: "Commercial rent (non-resident)", kind: "income", resident: false, rateBps: 3000, verified: false }),
  ];

  it("pairs the income codes under their shared name, in the table's order", () => {
    expect(rules.incomePairs(codes).map((pair) => [pair.base, pair.name, pair.resident?.id, pair.nonResident?.id])).toEqual([
      ["professional", "Professional fees", "professional_resident", "professional_nonresident"],
      ["commercial_rent", "Commercial rent", "commercial_rent_resident", "commercial_rent_nonresident"],
    ]);
  });

  it.each([
    [{ vatAgent: false, incomeCodes: ["a", "b"] }, { vatAgent: false, incomeCodes: ["b", "a"] }, false],
    [{ vatAgent: false, incomeCodes: ["a"] }, { vatAgent: true, incomeCodes: ["a"] }, true],
    [{ vatAgent: false, incomeCodes: ["a"] }, { vatAgent: false, incomeCodes: ["a", "b"] }, true],
    [{ vatAgent: false, incomeCodes: ["a", "b"] }, { vatAgent: false, incomeCodes: ["a", "c"] }, true],
  ])("from %o to %o is a change: %s", (saved, draft, changed) => {
    expect(rules.settingsChanged(saved, draft)).toBe(changed);
  });

  it("asks for a certificate number that is more than spaces", () => {
    expect(rules.certificateNumberProblem("   ")).toBe("Enter the certificate number");
    expect(rules.certificateNumberProblem(" WHT-1 ")).toBeNull();
  });

  it.each([
    [undefined, "to_file"],
    ["to_file", "to_file"],
    ["months", "months"],
    ["elsewhere", "to_file"],
  ])("the tab %s opens %s", (raw, tab) => {
    expect(rules.tabOf(raw)).toBe(tab);
  });
});
