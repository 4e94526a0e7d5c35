// @vitest-environment node
// The VAT-like return of a business over the real core module, as the practice
// console's VAT column shows it.
import { serveBuiltModules, TEST_MODULE_URLS } from "@/wasm/test-modules";

vi.mock("@/wasm/asset-urls", () => TEST_MODULE_URLS);

const { loadCoreModule } = await import("@/wasm/core");
const { taxPack } = await import("@/wasm/tax");
const { vatLikeWorking } = await import("@/workings/vat-like");
const { cellsOf, standingsOf, vatFacts } = await import("./rows");
const { readSummary } = await import("@/pack/pack-file");
const { engineSummary } = await import("@/pack/test-packs");

beforeAll(async () => {
  serveBuiltModules();
  await loadCoreModule();
});
afterAll(() => vi.unstubAllGlobals());

describe("the VAT-like working", () => {
  it.each([
    ["a VAT-registered Kenyan business", { packId: "ke", vatRegistered: true }, "ke.vat"],
    ["a Kenyan business below the VAT threshold", { packId: "ke", vatRegistered: false }, "ke.tot"],
    ["a VAT-registered South African business", { packId: "za", vatRegistered: true }, "za.vat201"],
    ["a South African business not registered", { packId: "za", vatRegistered: false }, null],
    ["a pack without workings", { packId: "ng", vatRegistered: true }, null],
  ])("of %s is %s", (_case, facts, id) => {
    const working = vatLikeWorking({ ...facts, fiscalYearStart: null, day: "2026-11-30" }, taxPack);
    expect(working === null ? null : working?.workingId).toBe(id);
    if (id) expect(working!.dueDate > "2026-11-30").toBe(true);
  });

  it("gives the console's VAT column a standing instead of a dash", () => {
    const summary = readSummary(engineSummary({ vatRegistered: true, filed: [] }))!;
    const working = vatLikeWorking(vatFacts(summary), taxPack);
    expect(working).toEqual({ workingId: "ke.vat", dueDate: "2026-12-20" });
    expect(cellsOf(summary, standingsOf(summary, working)).vat).toMatchObject({ text: "Due in 1 day", tone: "warn" });
  });
});
