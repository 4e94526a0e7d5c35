// @vitest-environment node
import { serveBuiltModules, TEST_MODULE_URLS } from "@/wasm/test-modules";

vi.mock("@/wasm/asset-urls", () => TEST_MODULE_URLS);

const { loadCoreModule } = await import("@/wasm/core");
const { shieldPack } = await import("./pack");
const { taxPack } = await import("@/wasm/tax");

describe("the Shield's pack rules (the real core module)", () => {
  beforeAll(async () => {
    serveBuiltModules();
    await loadCoreModule();
  });
  afterAll(() => vi.unstubAllGlobals());

  const year = { from: "2026-01-01", to: "2026-12-31" };

  // The pack's income tax working on a profit alone: one entry on a chart of two accounts.
  const incomeTaxOn = (profit: number, period: { from: string; to: string }) => {
    const lines = [{ accountId: "income", amount: -profit }, { accountId: "held", amount: profit }];
    const accounts = [{ id: "income", type: "income" as const }, { id: "held", type: "asset" as const }];
    const result = taxPack.working("ke.income-tax", { accounts, entries: [{ id: "p", date: period.from, source: "manual", lines }], period, settings: {} });
    return result.lines.find((line) => line.emphasis)!.amount!;
  };

  it("estimates the extra income tax as the income tax working's with the expenses added back, less without", () => {
    const profit = 1_000_000_00;
    const estimate = shieldPack.disallowedTaxEstimate({ profitToDate: profit, period: year, disallowed: 100_000_00 });
    expect(estimate).toBe(incomeTaxOn(profit + 100_000_00, year) - incomeTaxOn(profit, year));
    // At a million shillings of profit the next shilling is taxed at 30%.
    expect(estimate).toBe(30_000_00);
    expect(shieldPack.disallowedTaxEstimate({ profitToDate: profit, period: year, disallowed: 0 })).toBe(0);
  });

  it("projects a part year, and owes nothing on a loss covered by the disallowed amount", () => {
    const half = { from: "2026-01-01", to: "2026-07-01" };
    expect(shieldPack.disallowedTaxEstimate({ profitToDate: 500_000_00, period: half, disallowed: 50_000_00 })).toBeGreaterThan(15_000_00);
    expect(shieldPack.disallowedTaxEstimate({ profitToDate: -200_000_00, period: year, disallowed: 100_000_00 })).toBe(0);
  });

  it("runs the evidence check, the buyer-initiated invoice window and the messages", () => {
    expect(shieldPack.purchaseEvidenceCheck({ accountCode: "6300", supplierPin: null, invoiceRef: null, informal: false }, null)).toBe("missing-invoice");
    expect(shieldPack.purchaseEvidenceCheck({ accountCode: "6900", supplierPin: null, invoiceRef: null, informal: false }, null)).toBe("exempt");
    expect(shieldPack.biiStatus({ raisedOn: "2026-03-01" }, "2026-03-21")).toEqual({ status: "remind", daysLeft: 10 });
    expect(shieldPack.supplierAskMessage({ supplier: " ", business: "Mama Mboga", amount: 116_000, date: "2026-03-04" })).toMatch(/^Hello there, this is Mama Mboga\./);
  });
});
