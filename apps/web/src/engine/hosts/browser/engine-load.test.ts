// @vitest-environment node
// Loading the browser engine: the engine cache first, the gzip asset after it
// (used as it arrives when the transport already decompressed it), stale and
// broken copies deleted.
import { gzipSync } from "node:zlib";
import { engineCacheAddress, engineVersion, ENGINE_NOT_LOADED, type EngineLoadDeps, loadEngineModule } from "./engine-load";

const ORIGIN = "https://books.example";
const ASSET = "/assets/tavoro_db_wasm_bg.wasm-J_lOrxcM.gz";
const ADDRESS = `${ORIGIN}/__tavoro/db-engine-J_lOrxcM.wasm`;
// The smallest module there is: the magic and version 1.
const WASM = Uint8Array.of(0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00);
const NOT_WASM = Uint8Array.of(0x00, 0x61, 0x73, 0x6d, 0x09, 0x09);

/** One cache of the cache storage, over a Map of addresses to bodies. */
function fakeCache(entries: Record<string, Uint8Array> = {}) {
  const kept = new Map(Object.entries(entries));
  const cache = {
    kept,
    match: async (address: string) => {
      const body = kept.get(address);
      return body ? new Response(body.slice(), { headers: { "content-type": "application/wasm" } }) : undefined;
    },
    put: async (address: string, response: Response) => {
      kept.set(address, new Uint8Array(await response.arrayBuffer()));
    },
    delete: async (request: string | Request) => kept.delete(typeof request === "string" ? request : request.url),
    keys: async () => [...kept.keys()].map((address) => new Request(address)),
  };
  return cache;
}

function setup(options: { cache?: ReturnType<typeof fakeCache> | null; asset?: Uint8Array<ArrayBuffer>; assetUrl?: string } = {}) {
  const cache = options.cache === undefined ? fakeCache() : options.cache;
  const fetched: string[] = [];
  const compiled: Uint8Array[] = [];
  const deps: EngineLoadDeps = {
    assetUrl: options.assetUrl ?? ASSET,
    origin: ORIGIN,
    caches: cache === null ? null : { open: async () => cache as unknown as Cache },
    fetch: async (input) => {
      fetched.push(input);
      // No service worker here: the cache-only fetch is not answered.
      if (input.includes("/__tavoro/")) throw new TypeError("Failed to fetch");
      return new Response(options.asset ?? new Uint8Array(gzipSync(WASM)));
    },
    compile: async (response) => {
      expect(response.headers.get("content-type")).toBe("application/wasm");
      const bytes = new Uint8Array(await response.arrayBuffer());
      compiled.push(bytes);
      return WebAssembly.compile(bytes);
    },
  };
  return { deps, cache, fetched, compiled };
}

describe("the engine's version and cache address", () => {
  it.each([
    [ASSET, "J_lOrxcM"],
    ["/assets/tavoro_db_wasm_bg.wasm-a-1_B.gz?v=2", "a-1_B"],
    ["/@fs/work/build/wasm/tavoro_db_wasm_bg.wasm.gz", null],
  ])("%s has version %s", (url, version) => {
    expect(engineVersion(url)).toBe(version);
  });

  it("puts the address on the page's origin", () => {
    expect(engineCacheAddress(ORIGIN, "J_lOrxcM")).toBe(ADDRESS);
  });
});

describe("loading the engine", () => {
  it("fetches and decompresses the asset, stores it and deletes every older version", async () => {
    const cache = fakeCache({ [`${ORIGIN}/__tavoro/db-engine-old.wasm`]: WASM });
    const { deps, fetched, compiled } = setup({ cache });
    expect(await loadEngineModule(deps)).toBeInstanceOf(WebAssembly.Module);
    expect(fetched).toEqual([ADDRESS, ASSET]);
    expect(compiled).toEqual([WASM]);
    await vi.waitFor(() => expect([...cache.kept.keys()]).toEqual([ADDRESS]));
    expect(cache.kept.get(ADDRESS)).toEqual(WASM);
  });

  it("compiles a cached copy of this version without fetching the asset", async () => {
    const { deps, fetched } = setup({ cache: fakeCache({ [ADDRESS]: WASM }) });
    await loadEngineModule(deps);
    expect(fetched).toEqual([ADDRESS]);
  });

  it("takes the service worker's answer only when it is labelled as WebAssembly", async () => {
    const cache = fakeCache({ [ADDRESS]: WASM });
    const { deps, fetched } = setup({ cache });
    const answers = [new Response("<html>", { headers: { "content-type": "text/html" } })];
    deps.fetch = async (input) => {
      fetched.push(input);
      return answers.shift() ?? new Response(gzipSync(WASM));
    };
    await loadEngineModule(deps);
    // The page the service worker gave was not taken: the cache served.
    expect(fetched).toEqual([ADDRESS]);
  });

  it("deletes a cached copy that no longer compiles and fetches the engine afresh", async () => {
    const cache = fakeCache({ [ADDRESS]: NOT_WASM });
    const { deps, fetched, compiled } = setup({ cache });
    expect(await loadEngineModule(deps)).toBeInstanceOf(WebAssembly.Module);
    expect(fetched).toEqual([ADDRESS, ASSET]);
    expect(compiled).toEqual([NOT_WASM, WASM]);
    await vi.waitFor(() => expect(cache.kept.get(ADDRESS)).toEqual(WASM));
  });

  it("uses an asset that arrives already decompressed as it is", async () => {
    const { deps, compiled } = setup({ asset: WASM });
    await loadEngineModule(deps);
    expect(compiled).toEqual([WASM]);
  });

  it("keeps an engine that does not compile out of the cache and fails plainly", async () => {
    const { deps, cache } = setup({ asset: gzipSync(NOT_WASM) });
    await expect(loadEngineModule(deps)).rejects.toMatchObject({ message: ENGINE_NOT_LOADED, code: "ENGINE_LOAD" });
    expect(cache?.kept.size).toBe(0);
  });

  it.each([
    { name: "an empty body", asset: new Uint8Array(0) },
    { name: "a body that is neither WebAssembly nor gzip", asset: new TextEncoder().encode("<html>not found</html>") },
  ])("fails plainly on $name", async ({ asset }) => {
    const { deps, cache } = setup({ asset });
    await expect(loadEngineModule(deps)).rejects.toMatchObject({ message: ENGINE_NOT_LOADED });
    expect(cache?.kept.size).toBe(0);
  });

  it("fails plainly when the asset cannot be fetched", async () => {
    const { deps } = setup();
    deps.fetch = async (input) => (input === ASSET ? new Response("", { status: 404 }) : Promise.reject(new TypeError("offline")));
    await expect(loadEngineModule(deps)).rejects.toMatchObject({ message: ENGINE_NOT_LOADED });
  });

  it("loads without a cache when the browser refuses one or the asset has no version", async () => {
    const refused = setup({ cache: null });
    await loadEngineModule(refused.deps);
    expect(refused.fetched).toEqual([ASSET]);

    const unversioned = setup({ assetUrl: "/@fs/build/wasm/tavoro_db_wasm_bg.wasm.gz" });
    await loadEngineModule(unversioned.deps);
    expect(unversioned.fetched).toEqual(["/@fs/build/wasm/tavoro_db_wasm_bg.wasm.gz"]);
    expect(unversioned.cache?.kept.size).toBe(0);
  });
});
