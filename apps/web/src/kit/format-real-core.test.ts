// @vitest-environment node
// The kit's money wrappers over the real compiled core module, so the page's
// texts and the engine's rule agree (the other kit tests use a fake core, which
// is held to the real one here where their rules overlap).
import { serveBuiltModules, TEST_MODULE_URLS } from "@/wasm/test-modules";
import { core as fakeCore } from "./test/fake-core";

vi.mock("@/wasm/asset-urls", () => TEST_MODULE_URLS);

const { core, loadCoreModule } = await import("@/wasm/core");
const { makeMoney, parsePositiveAmount } = await import("./format");
const { fieldMoney, formatDisplayAmount } = await import("./field-money");

describe("money formatting over the real core module", () => {
  beforeAll(async () => {
    serveBuiltModules();
    await loadCoreModule();
  });
  afterAll(() => vi.unstubAllGlobals());

  it.each([
    ["KES", "en-KE", -250_000, "\u2212KSh 2,500"],
    ["KES", "en-KE", 150_050, "KSh 1,500.50"],
    ["ZAR", "en-ZA", 123_456, "R 1\u00a0234,56"],
    ["NGN", "en-NG", 100_000_000, "\u20a6 1,000,000"],
  ])("%s in %s shows %d as %s", (currency, locale, minor, text) => {
    expect(makeMoney(currency, locale)(minor)).toBe(text);
  });

  // The display formatter takes the core's own mark, the currency code.
  it.each([
    ["KES", "en-KE", 150_000, "KES 1,500"],
    ["KES", "en-KE", -150_050, "-KES 1,500.50"],
    ["ZAR", "en-ZA", 150_000, "ZAR 1\u00a0500"],
    ["NGN", "en-NG", 5, "NGN 0.05"],
  ])("the display formatter writes %s in %s %d as %s", (currency, locale, minor, text) => {
    expect(formatDisplayAmount(minor, currency, { locale })).toBe(text);
  });

  it("the field codec shows the interface's symbol before the core's digits", () => {
    expect(fieldMoney("KES", "en-KE").display(-150_000)).toBe("-KSh 1,500");
    expect(fieldMoney("ZAR", "en-ZA").display(150_050)).toBe("R 1\u00a0500,50");
  });

  it.each([
    ["KSh 1,500/=", 150_000],
    ["1,500.50", 150_050],
    ["-500", null],
    ["1500 shillings", null],
  ])("reads %s as %s", (text, minor) => {
    expect(parsePositiveAmount(text, "KES")).toBe(minor);
  });

  it("writes what the kit tests' fake writes in en-KE", () => {
    for (const currency of ["KES", "ZAR", "usd"]) {
      for (const minor of [-123_456_789, -5, 0, 150_000]) {
        for (const withSymbol of [false, true]) {
          const options = { locale: "en-KE", withSymbol };
          expect(fakeCore.formatAmount(minor, currency, options)).toBe(core.formatAmount(minor, currency, options));
        }
      }
    }
  });
});
