// @vitest-environment node
// The kit's money wrappers over the real compiled core module, so the page's
// texts and the engine's rule agree (the other kit tests use a fake core).
import { serveBuiltModules, TEST_MODULE_URLS } from "@/wasm/test-modules";

vi.mock("@/wasm/asset-urls", () => TEST_MODULE_URLS);

const { loadCoreModule } = await import("@/wasm/core");
const { makeMoney, parsePositiveAmount } = await import("./format");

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

  it.each([
    ["KSh 1,500/=", 150_000],
    ["1,500.50", 150_050],
    ["-500", null],
    ["1500 shillings", null],
  ])("reads %s as %s", (text, minor) => {
    expect(parsePositiveAmount(text, "KES")).toBe(minor);
  });
});
