// @vitest-environment node
import { createHostImports } from "./host-imports";
import { createWasiImports, WasiExit } from "./wasi-shim";

type Call = (...args: unknown[]) => unknown;

function setUp() {
  const memory = new WebAssembly.Memory({ initial: 2 });
  const wasi = createWasiImports(() => memory) as unknown as Record<string, Call>;
  const host = createHostImports(() => memory) as unknown as Record<string, Call>;
  const view = new DataView(memory.buffer);
  const write = (ptr: number, text: string) => {
    const bytes = new TextEncoder().encode(text);
    new Uint8Array(memory.buffer, ptr, bytes.length).set(bytes);
    return bytes.length;
  };
  return { memory, wasi, host, view, write };
}

describe("WASI shim", () => {
  afterEach(() => vi.restoreAllMocks());

  it("writes whole lines to the console, standard error as errors", () => {
    const { wasi, view, write } = setUp();
    const log = vi.spyOn(console, "log").mockImplementation(() => undefined);
    const error = vi.spyOn(console, "error").mockImplementation(() => undefined);
    const first = write(100, "ready\npart");
    const second = write(200, "ial\n");
    view.setUint32(16, 100, true);
    view.setUint32(20, first, true);
    view.setUint32(24, 200, true);
    view.setUint32(28, second, true);
    expect(wasi.fd_write?.(1, 16, 2, 8)).toBe(0);
    expect(view.getUint32(8, true)).toBe(first + second);
    expect(log.mock.calls).toEqual([["ready"], ["partial"]]);
    expect(wasi.fd_write?.(2, 24, 1, 8)).toBe(0);
    expect(error.mock.calls).toEqual([["ial"]]);
    expect(wasi.fd_write?.(5, 16, 1, 8)).toBe(8);
  });

  it("answers clocks, random bytes, exit and an empty environment", () => {
    const { wasi, view, memory } = setUp();
    expect(wasi.clock_time_get?.(0, 0n, 8)).toBe(0);
    const nanos = view.getBigUint64(8, true);
    expect(Math.abs(Number(nanos / 1_000_000n) - Date.now())).toBeLessThan(5_000);
    expect(wasi.random_get?.(64, 70_000)).toBe(0);
    expect(new Uint8Array(memory.buffer, 64, 70_000).some((byte) => byte !== 0)).toBe(true);
    expect(wasi.random_get?.(memory.buffer.byteLength - 4, 8)).toBe(21);
    view.setUint32(0, 7, true);
    view.setUint32(4, 7, true);
    expect(wasi.environ_sizes_get?.(0, 4)).toBe(0);
    expect([view.getUint32(0, true), view.getUint32(4, true)]).toEqual([0, 0]);
    expect(() => wasi.proc_exit?.(3)).toThrow(WasiExit);
    expect(wasi.path_open?.()).toBe(52);
  });

  it("answers time zones through Intl, spelled exactly", () => {
    const { host, view, write } = setUp();
    const nairobi = write(100, "Africa/Nairobi");
    expect(host.tz_offset?.(100, nairobi, 1_706_740_200n, 8)).toBe(1);
    expect(view.getInt32(8, true)).toBe(3 * 3600);
    const lower = write(200, "africa/nairobi");
    expect(host.tz_known?.(200, lower)).toBe(0);
    for (const linked of ["Asia/Kolkata", "Asia/Kathmandu", "Europe/Kyiv"]) {
      const length = write(300, linked);
      expect(host.tz_known?.(300, length), linked).toBe(1);
      expect(host.tz_offset?.(300, length, 1_706_740_200n, 8), linked).toBe(1);
    }
    expect(host.tz_known?.(400, write(400, "Africa/Atlantis"))).toBe(0);
  });
});
