// @vitest-environment node
import { builtModuleBytes, serveBuiltModules, TEST_MODULE_URLS, wasmResponse } from "./test-modules";

vi.mock("./asset-urls", () => TEST_MODULE_URLS);

// A valid module that exports its memory and nothing else: no start entry.
const MODULE_WITHOUT_START = new Uint8Array([
  0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00, 0x05, 0x03, 0x01, 0x00, 0x01, 0x07, 0x0a, 0x01, 0x06,
  0x6d, 0x65, 0x6d, 0x6f, 0x72, 0x79, 0x02, 0x00,
]);

// A sealing module with every entry the loader wants, whose request answers
// {"value":null} (so its start's warm-up passes) and traps on any call with input
// bytes, as a module does when it cannot get the memory a call asks for.
function trappingSealingModule(): Uint8Array<ArrayBuffer> {
  const leb = (n: number): number[] => (n < 0x80 ? [n] : [(n & 0x7f) | 0x80, ...leb(n >>> 7)]);
  const vec = (items: number[][]) => [...leb(items.length), ...items.flat()];
  const name = (text: string) => [...leb(text.length), ...new TextEncoder().encode(text)];
  const section = (id: number, body: number[]) => [id, ...leb(body.length), ...body];
  const body = (code: number[]) => [...leb(code.length + 2), 0, ...code, 0x0b];
  const I32 = 0x7f;
  const reply = new TextEncoder().encode('{"value":null}');
  // Types: () → (), (i32) → i32, (i32) → (), () → i32, (i32 × 6) → i32.
  const types = vec([[0x60, 0, 0], [0x60, 1, I32, 1, I32], [0x60, 1, I32, 0], [0x60, 0, 1, I32], [0x60, 6, ...Array(6).fill(I32), 1, I32]]);
  const entries: [string, number, number[]][] = [
    ["_initialize", 0, []],
    ["tavoro_alloc", 1, [0x41, 0x80, 0x08]], // 1024
    ["tavoro_free", 2, []],
    ["tavoro_reply_ptr", 3, [0x41, 0]],
    // if the input's length is not 0: unreachable; else the reply's length.
    ["sealing_request", 4, [0x20, 5, 0x04, 0x40, 0x00, 0x0b, 0x41, reply.length]],
    ["tavoro_output_ptr", 3, [0x41, 0]],
    ["tavoro_output_size", 3, [0x41, 0]],
    ["tavoro_output_release", 0, []],
  ];
  const exports = vec([[...name("memory"), 2, 0], ...entries.map(([entry], at) => [...name(entry), 0, at])]);
  const data = vec([[0, 0x41, 0, 0x0b, ...leb(reply.length), ...reply]]);
  return new Uint8Array([
    ...[0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00],
    ...section(1, types),
    ...section(3, vec(entries.map(([, type]) => [type]))),
    ...section(5, vec([[0, 1]])),
    ...section(7, exports),
    ...section(10, vec(entries.map(([, , code]) => body(code)))),
    ...section(11, data),
  ]);
}

// Each test loads the modules as a fresh page would.
async function freshPage() {
  vi.resetModules();
  return {
    core: await import("./core"),
    helpers: await import("./helpers"),
    sealing: await import("./sealing"),
    precompile: await import("./precompile"),
  };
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

  it("instantiates a module compiled ahead without fetching it again", async () => {
    const fetchStandIn = serveBuiltModules();
    const { core, precompile } = await freshPage();
    precompile.precompileModule(TEST_MODULE_URLS.coreModuleUrl);
    await core.loadCoreModule();
    expect(fetchStandIn.mock.calls.map(([url]) => url)).toEqual([TEST_MODULE_URLS.coreModuleUrl]);
    expect(core.core.daysBetween("2024-01-01", "2024-01-02")).toBe(1);
  });

  it("loads afresh a module whose compile ahead failed", async () => {
    const fetchStandIn = serveBuiltModules();
    fetchStandIn.mockRejectedValueOnce(new TypeError("Failed to fetch"));
    const { helpers, precompile } = await freshPage();
    precompile.precompileModule(TEST_MODULE_URLS.helpersModuleUrl);
    await helpers.loadHelpers();
    expect(helpers.helperRequest("isBusinessId", ["abcd2345"])).toBe(true);
    expect(fetchStandIn).toHaveBeenCalledTimes(2);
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

  it("drops a sealing module that trapped, so the next call starts a fresh one", async () => {
    const served = serveBuiltModules();
    served.mockImplementationOnce(async () => wasmResponse(trappingSealingModule()));
    const { sealing } = await freshPage();
    const notABackup = new TextEncoder().encode("SQLite format 3\u0000");
    await expect(sealing.decryptBackup(notABackup, "river stone lamp")).rejects.toMatchObject({
      code: "ENGINE_STOPPED",
      message: "The engine stopped unexpectedly. Reload the app and try again.",
    });
    // The real module, fetched again, answers the same call.
    await expect(sealing.decryptBackup(notABackup, "river stone lamp")).rejects.toMatchObject({ code: "INVALID_BACKUP" });
    expect(served.mock.calls.map(([url]) => url)).toEqual([TEST_MODULE_URLS.sealingModuleUrl, TEST_MODULE_URLS.sealingModuleUrl]);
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
