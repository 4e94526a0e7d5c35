// @vitest-environment node
// The pack's tax working with a stand-in pack: which workings it shows, for which
// periods, and what it says when none applies or one cannot be computed.
import { serveBuiltModules, TEST_MODULE_URLS } from "@/wasm/test-modules";
import type { TaxPackFunctions } from "@/workings/pack-types";

vi.mock("@/wasm/asset-urls", () => TEST_MODULE_URLS);

const { loadCoreModule } = await import("@/wasm/core");
const { taxWorkingReport, NO_RETURN_APPLIES } = await import("./pack-tax");
const { taxPackFunctions } = await import("@/workings/tax-pack");

beforeAll(async () => {
  serveBuiltModules();
  await loadCoreModule();
});
afterAll(() => vi.unstubAllGlobals());

const FACTS = {
  packId: "ke",
  vatRegistered: true,
  fiscalYearStart: "01-01",
  booksStart: "2024-01-01",
  from: "2024-01-15",
  to: "2024-03-10",
  today: "2024-02-20",
  periodLabel: "2024-01-15 to 2024-03-10",
  locale: "en-KE",
  accounts: [],
  entries: [],
};

function standIn(refuse = ""): TaxPackFunctions & { asked: string[] } {
  const asked: string[] = [];
  return {
    asked,
    workings: () => [
      { id: "ke.tot", periodKind: "month" },
      { id: "ke.vat", periodKind: "month" },
      { id: "ke.income-tax", periodKind: "year" },
    ],
    working: (id, input) => {
      if (id === refuse) throw new Error("Outside the pack's coverage");
      asked.push(`${id} ${input.period.from}..${input.period.to}`);
      return { title: id, period: input.period, lines: [{ label: "VAT payable", amount: 100 }], warnings: [], usesUnverifiedRules: false };
    },
  };
}

const texts = (rows: { cells: unknown[] }[]) => rows.map((row) => row.cells.filter((cell) => cell !== null).join(" | "));

describe("the pack's tax working", () => {
  it("works each month the period touches up to today, yearly workings and the wrong registration aside", () => {
    const pack = standIn();
    const rows = taxWorkingReport(FACTS, pack).doc.tables[0]!.rows;
    // Each month is worked up to today (its due date from the whole month); March starts after today.
    expect(new Set(pack.asked)).toEqual(new Set(["ke.vat 2024-01-01..2024-01-31", "ke.vat 2024-02-01..2024-02-20", "ke.vat 2024-02-01..2024-02-29"]));
    expect(texts(rows).filter((text) => text.startsWith("VAT:"))).toEqual(["VAT: January 2024", "VAT: February 2024"]);
  });

  it.each([
    ["no working applies", { ...FACTS, packId: "ng" }, ""],
    ["the one that applies cannot be computed", FACTS, "ke.vat"],
  ])("says no return applies when %s", (_case, facts, refuse) => {
    const pack = facts.packId === "ng" ? { ...standIn(), workings: () => [] } : standIn(refuse);
    expect(texts(taxWorkingReport(facts, pack).doc.tables[0]!.rows)).toEqual([NO_RETURN_APPLIES]);
  });
});

describe("the pack's VAT working with the Kenyan pack", () => {
  const facts = {
    ...FACTS,
    from: "2024-03-01",
    to: "2024-03-31",
    today: "2024-04-10",
    accounts: [
      { id: "vat-in", type: "asset" as const, taxTag: "ke.vat.input" },
      { id: "vat-out", type: "liability" as const, taxTag: "ke.vat.output" },
      { id: "cash", type: "asset" as const },
    ],
    entries: [
      { id: "feb", date: "2024-02-10", source: "manual", lines: [{ accountId: "vat-in", amount: 16_000 }, { accountId: "cash", amount: -16_000 }] },
      { id: "mar", date: "2024-03-05", source: "manual", lines: [{ accountId: "vat-out", amount: -24_000 }, { accountId: "cash", amount: 24_000 }] },
    ],
  };
  const march = (inputVatLeftOut?: { name: string; date: string; vat: number; reason: string }[]) =>
    texts(taxWorkingReport({ ...facts, ...(inputVatLeftOut ? { inputVatLeftOut } : {}) }, taxPackFunctions).doc.tables[0]!.rows).filter(
      (text) => text.startsWith("VAT credit") || text.startsWith("VAT payable"),
    );

  it("brings forward only the credit an earlier month's return claimed", () => {
    expect(march()).toEqual(["VAT credit brought forward | 16000", "VAT payable | 8000"]);
    expect(march([{ name: "Duka", date: "2024-02-10", vat: 16_000, reason: "missing-pin" }])).toEqual(["VAT payable | 24000"]);
  });
});
