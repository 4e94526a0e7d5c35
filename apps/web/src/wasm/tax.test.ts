// @vitest-environment node
import { DbError } from "@/base/db-error";
import { serveBuiltModules, TEST_MODULE_URLS } from "./test-modules";

vi.mock("./asset-urls", () => TEST_MODULE_URLS);

const { loadCoreModule } = await import("./core");
const { taxPack } = await import("./tax");

const vatInput = {
  accounts: [
    { id: "vat-in", code: "1300", name: "Input VAT", type: "asset" as const, taxTag: "ke.vat.input" },
    { id: "vat-out", code: "2100", name: "Output VAT", type: "liability" as const, taxTag: "ke.vat.output" },
    { id: "cash", code: "1000", name: "Cash", type: "asset" as const },
  ],
  entries: [
    { id: "e-1", date: "2024-01-10", memo: "Stock", lines: [{ accountId: "vat-in", amount: 100 }] },
    { id: "e-2", date: "2024-02-10", lines: [{ accountId: "vat-out", amount: -150 }] },
    { id: "e-3", date: "2024-03-05", lines: [{ accountId: "vat-out", amount: -40, memo: "Till" }] },
  ],
  period: { from: "2024-03-01", to: "2024-03-31" },
};

describe("tax workings in the core module (the real build)", () => {
  beforeAll(async () => {
    serveBuiltModules();
    await loadCoreModule();
  });
  afterAll(() => vi.unstubAllGlobals());

  it("lists each pack's workings in order", () => {
    expect(taxPack.workings("ke").map((w) => `${w.id}/${w.periodKind}`)).toEqual([
      "ke.tot/month",
      "ke.vat/month",
      "ke.mri/month",
      "ke.income-tax/year",
    ]);
    expect(taxPack.workings("za").map((w) => w.id)).toEqual(["za.vat201", "za.turnover-tax", "za.provisional"]);
    expect(taxPack.workings("ng")).toEqual([]);
  });

  it("runs a working over the screens' own records", () => {
    const result = taxPack.working("ke.vat", vatInput);
    // January's credit of 100 is used up by February's output of 150.
    expect(result.lines.map((line) => [line.label, line.amount])).toEqual([
      ["Output VAT (on sales)", 40],
      ["Input VAT (on purchases)", 0],
      ["VAT withheld by customers", 0],
      ["VAT payable", 40],
    ]);
    expect(result.lines[3]?.emphasis).toBe(true);
    expect(result).toMatchObject({ title: "VAT working", dueDate: "2024-04-20", usesUnverifiedRules: false });
    expect(result.period).toEqual({ from: "2024-03-01", to: "2024-03-31" });
  });

  it("throws the pack's refusal as a DbError", () => {
    const refusals: [string, string][] = [
      ["ke.paye", "Unknown Kenyan tax working"],
      ["za.tot", "Unknown South African tax working"],
      ["ng.vat", "This pack has no registered tax working. Read the tax ledger metric."],
    ];
    for (const [id, message] of refusals) {
      let thrown: unknown;
      try {
        taxPack.working(id, vatInput);
      } catch (error) {
        thrown = error;
      }
      expect(thrown).toBeInstanceOf(DbError);
      expect(thrown).toMatchObject({ message, code: "OUT_OF_COVERAGE" });
    }
  });
});
