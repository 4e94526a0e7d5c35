// @vitest-environment node
import { builtModuleBytes, serveBuiltModules, TEST_MODULE_URLS, wasmResponse } from "./test-modules";

vi.mock("./asset-urls", () => TEST_MODULE_URLS);

// A valid module that exports its memory and nothing else: no start entry.
const MODULE_WITHOUT_START = new Uint8Array([
  0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00, 0x05, 0x03, 0x01, 0x00, 0x01, 0x07, 0x0a, 0x01, 0x06,
  0x6d, 0x65, 0x6d, 0x6f, 0x72, 0x79, 0x02, 0x00,
]);

// Each test loads the modules as a fresh page would.
async function freshPage() {
  vi.resetModules();
  return { core: await import("./core"), helpers: await import("./helpers") };
}

describe("loading the compiled modules", () => {
  afterEach(() => {
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
  });

  it("loads each module once per page, also when asked many times at once", async () => {
    const fetchStandIn = serveBuiltModules();
    const { core, helpers } = await freshPage();
    await Promise.all([core.loadCoreModule(), core.loadCoreModule(), helpers.loadHelpers()]);
    await core.loadCoreModule();
    await helpers.loadHelpers();
    expect(fetchStandIn.mock.calls.map(([url]) => url)).toEqual([
      TEST_MODULE_URLS.coreModuleUrl,
      TEST_MODULE_URLS.helpersModuleUrl,
    ]);
    expect(core.core.daysBetween("2024-01-01", "2024-01-02")).toBe(1);
  });

  it("forgets a failed load so the next use tries again", async () => {
    const fetchStandIn = vi
      .fn()
      .mockRejectedValueOnce(new TypeError("Failed to fetch"))
      .mockResolvedValueOnce(new Response("", { status: 503 }))
      .mockImplementation(async () => wasmResponse(builtModuleBytes("tavoro_wasm_bg.wasm")));
    vi.stubGlobal("fetch", fetchStandIn);
    const { core } = await freshPage();
    const notStarted = "The engine could not start. Reload the app and try again.";
    await expect(core.loadCoreModule()).rejects.toThrow(notStarted);
    await expect(core.loadCoreModule()).rejects.toThrow(notStarted);
    expect(() => core.core.todayIso()).toThrow(notStarted);
    await core.loadCoreModule();
    expect(core.core.isIsoDate(core.core.todayIso())).toBe(true);
    expect(fetchStandIn).toHaveBeenCalledTimes(3);
  });

  it("compiles from the whole bytes, with a warning, when the server does not say application/wasm", async () => {
    serveBuiltModules("application/octet-stream");
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const { helpers } = await freshPage();
    await helpers.loadHelpers();
    expect(helpers.helperRequest("isBusinessId", ["abcd2345"])).toBe(true);
    expect(warn).toHaveBeenCalledOnce();
    expect(String(warn.mock.calls[0]?.[0])).toContain("application/wasm");
  });

  it("refuses a module without its start entry", async () => {
    vi.stubGlobal("fetch", vi.fn(async () => wasmResponse(new Uint8Array(MODULE_WITHOUT_START))));
    const { core } = await freshPage();
    await expect(core.loadCoreModule()).rejects.toMatchObject({
      name: "DbError",
      message: "The engine could not start. Reload the app and try again.",
    });
  });
});
