// The status rule: the gateway's answer is kept; switched off or refused gives
// the disabled status; any other failure the kept one, else the disabled one.
import { DISABLED_STATUS, KraError, type KraGateway, type KraStatus } from "./kra-gateway";
import { refreshKraStatus, type StatusDeps } from "./kra-status";

const LIVE: KraStatus = { enabled: true, products: ["tot", "nil"], pins: [], environment: "production" };
const KEPT: KraStatus = { enabled: true, products: ["pin"], pins: [], environment: "sandbox" };

function deps(answer: () => Promise<KraStatus>, saved: string | null = JSON.stringify(KEPT)) {
  const writes: string[] = [];
  const value: StatusDeps = {
    gateway: { status: answer } as unknown as KraGateway,
    readSaved: async () => saved,
    save: async (text) => writes.push(text),
  };
  return { value, writes };
}

describe("refreshing the gateway's status", () => {
  it("keeps the gateway's answer in the book", async () => {
    const { value, writes } = deps(async () => LIVE);
    expect(await refreshKraStatus(value)).toEqual(LIVE);
    expect(writes.map((text) => JSON.parse(text) as unknown)).toEqual([LIVE]);
  });

  it.each(["kra_disabled", "unauthorized"] as const)("%s gives and keeps the disabled status", async (code) => {
    const { value, writes } = deps(async () => {
      throw new KraError(code, "no", 404);
    });
    expect(await refreshKraStatus(value)).toEqual(DISABLED_STATUS);
    expect(writes.map((text) => (JSON.parse(text) as KraStatus).enabled)).toEqual([false]);
  });

  it.each(["network", "server", "busy", "upstream", "review"] as const)("%s falls back on the kept status, else the disabled one", async (code) => {
    const fail = async (): Promise<KraStatus> => {
      throw new KraError(code, "no", 0);
    };
    const kept = deps(fail);
    expect(await refreshKraStatus(kept.value)).toEqual(KEPT);
    expect(kept.writes).toEqual([]);
    expect(await refreshKraStatus(deps(fail, "not json").value)).toEqual(DISABLED_STATUS);
    expect(await refreshKraStatus(deps(fail, null).value)).toEqual(DISABLED_STATUS);
  });

  it("a kept status that cannot be read, or a book that refuses the write, changes nothing", async () => {
    const unreadable: StatusDeps = {
      gateway: { status: async () => Promise.reject(new TypeError("x")) } as unknown as KraGateway,
      readSaved: () => Promise.reject(new Error("locked")),
      save: () => Promise.reject(new Error("NO_PERMISSION")),
    };
    expect(await refreshKraStatus(unreadable)).toEqual(DISABLED_STATUS);
    const refused = { ...unreadable, gateway: { status: async () => LIVE } as unknown as KraGateway };
    expect(await refreshKraStatus(refused)).toEqual(LIVE);
  });

  it("an abort stays an abort", async () => {
    const abort = new DOMException("left", "AbortError");
    const { value } = deps(() => Promise.reject(abort));
    await expect(refreshKraStatus(value)).rejects.toBe(abort);
  });
});
