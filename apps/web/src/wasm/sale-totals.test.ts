// @vitest-environment node
// The document form's live totals against the engine's own: the same lines priced
// by the core module and saved as an invoice by the real engine (tavoro-call) must
// come to the same subtotal, VAT and total, and be refused in the same words.
import { spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import type { SaleLinePricing as Line } from "./core";
import { serveBuiltModules, TEST_MODULE_URLS } from "./test-modules";

vi.mock("./asset-urls", () => TEST_MODULE_URLS);

const { core, loadCoreModule } = await import("./core");
const { findEngineBinary } = await import("../../../../tools/web-harness/engine.mjs");

const KE = JSON.parse(readFileSync(path.join(import.meta.dirname, "..", "packs", "ke.json"), "utf8"));


type EngineReply = { ok: true; result: { subtotal: number; tax: number; total: number } } | { ok: false; code: string; message: string };

const CASES: [string, Line[]][] = [
  ["exclusive with a discount", [{ quantity: 2.5, unitPrice: 1999, discount: 98, taxRateBps: 1600, taxClass: "standard" }]],
  ["inclusive with a discount", [{ quantity: 2.5, unitPrice: 1999, discount: 98, taxRateBps: 1600, taxClass: "standard", priceIncludesVat: true }]],
  ["inclusive round figures", [{ quantity: 1, unitPrice: 11_600, discount: 1160, taxRateBps: 1600, priceIncludesVat: true }]],
  ["zero-rated", [{ quantity: 4, unitPrice: 12_550, taxRateBps: 0, taxClass: "zero_rated" }]],
  ["exempt beside standard", [{ quantity: 1, unitPrice: 30_000, taxRateBps: 0, taxClass: "exempt" }, { quantity: 1, unitPrice: 999, taxRateBps: 1600 }]],
  ["the reduced rate inclusive", [{ quantity: 3, unitPrice: 1_001, taxRateBps: 800, taxClass: "reduced", priceIncludesVat: true }]],
  ["VAT rounded on each line, not on the sum", Array.from({ length: 7 }, () => ({ quantity: 1, unitPrice: 333, taxRateBps: 1600 }))],
  ["a half unit rounded away from zero", [{ quantity: 1.5, unitPrice: 333, taxRateBps: 1600 }, { quantity: 0.001, unitPrice: 500, taxRateBps: 0 }]],
  ["thousandths of a unit", [{ quantity: 0.333, unitPrice: 100, taxRateBps: 1600, priceIncludesVat: true }, { quantity: 0.1, unitPrice: 1_000, taxRateBps: 1600 }]],
  ["a line discounted to nothing", [{ quantity: 2, unitPrice: 500, discount: 1_000, taxRateBps: 1600 }, { quantity: 1, unitPrice: 100, taxRateBps: 1600 }]],
  ["a discount above the line", [{ quantity: 2, unitPrice: 500, discount: 1_001, taxRateBps: 1600 }]],
  ["four decimals of quantity", [{ quantity: 1.2345, unitPrice: 500, taxRateBps: 1600 }]],
  ["a negative quantity", [{ quantity: -3, unitPrice: 250, taxRateBps: 1600, priceIncludesVat: true }]],
  ["a zero-rated line at a rate", [{ quantity: 1, unitPrice: 250, taxRateBps: 1600, taxClass: "zero_rated" }]],
  ["a standard line at no rate", [{ quantity: 1, unitPrice: 250, taxRateBps: 0, taxClass: "standard" }]],
  ["a refusal after a priced line", [{ quantity: 1, unitPrice: 250, taxRateBps: 1600 }, { quantity: 1_000_000_000.5, unitPrice: 1, taxRateBps: 0 }]],
  ["a total past the safe range", [{ quantity: 1, unitPrice: 2 ** 53 - 1, taxRateBps: 1600 }]],
];

/** Saves each case as an invoice in a fresh Kenyan book, in one engine run. */
function engineTotals(cases: readonly Line[][]): EngineReply[] {
  const folder = mkdtempSync(path.join(tmpdir(), "sale-totals-"));
  try {
    const setup = {
      method: "setupCompany",
      args: [{ name: "Duka", packId: KE.id, packVersion: KE.version, currency: KE.currency.code, fiscalYearStart: KE.fiscalYearStart, startDate: "2026-01-01", accounts: KE.chartOfAccounts, rules: KE.defaultRules }],
    };
    const invoices = cases.map((lines) => ({
      method: "createInvoice",
      args: [{ customerName: "Wanjiku", issueDate: "2026-02-02", dueDate: "2026-02-16", lines: lines.map((line) => ({ description: "Goods", ...line })) }],
    }));
    const run = spawnSync(findEngineBinary(), ["--book", path.join(folder, "books.sqlite3"), "--lines"], {
      input: [setup, ...invoices].map((line) => `${JSON.stringify(line)}\n`).join(""),
      encoding: "utf8",
    });
    if (run.status !== 0) throw new Error(`The engine failed: ${run.stderr}`);
    const [greeting, setupReply, ...replies] = run.stdout.trim().split("\n").map((line) => JSON.parse(line));
    expect(greeting).toMatchObject({ ready: true });
    expect(setupReply).toMatchObject({ ok: true });
    return replies;
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

describe("the core module's sale totals", () => {
  let saved: EngineReply[] = [];
  beforeAll(async () => {
    serveBuiltModules();
    await loadCoreModule();
    saved = engineTotals(CASES.map(([, lines]) => lines));
  });
  afterAll(() => vi.unstubAllGlobals());

  it.each(CASES.map(([name, lines], index) => [name, lines, index] as const))("agree with the saved invoice: %s", (_name, lines, index) => {
    const live = core.saleTotals(lines);
    const engine = saved[index];
    if (!engine?.ok) {
      expect(live.total).toBeNull();
      expect(live.error).toEqual({ message: engine?.message, code: engine?.code });
      return;
    }
    expect(live.error).toBeNull();
    expect({ subtotal: live.subtotal, tax: live.tax, total: live.total }).toEqual({ subtotal: engine.result.subtotal, tax: engine.result.tax, total: engine.result.total });
    // The lines add up to the totals shown.
    const priced = live.lines.map((line) => (line.error ? { net: Number.NaN, vat: Number.NaN } : line));
    expect(priced.reduce((sum, line) => sum + line.net, 0)).toBe(live.subtotal);
    expect(priced.reduce((sum, line) => sum + line.vat, 0)).toBe(live.tax);
  });

  it("prices what the engine refuses in its own words, beside the line", () => {
    const live = core.saleTotals([
      { quantity: 1, unitPrice: 100, taxRateBps: 1600 },
      { quantity: 2, unitPrice: 500, discount: 1_001, taxRateBps: 1600 },
    ]);
    expect(live.lines).toEqual([{ net: 100, vat: 16 }, { error: { message: "A discount cannot be more than the line amount", code: "INVALID_INPUT" } }]);
    expect(live).toMatchObject({ subtotal: null, tax: null, total: null });
  });
});
