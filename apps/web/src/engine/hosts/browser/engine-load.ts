// Loading the browser engine module: from the engine cache when a copy of this
// build's version compiles, else from the gzip asset (decompressed here unless
// the transport already did), stored for next time in place of every older version.
import { DbError } from "@/base/db-error";

export const ENGINE_CACHE = "tavoro-db-engine";
export const ENGINE_NOT_LOADED = "The database engine could not be loaded. Try again.";
const WASM_TYPE = "application/wasm";
const WASM_MAGIC = [0x00, 0x61, 0x73, 0x6d] as const;

/** What loading uses of the browser, injected so tests can stand in for each. */
export interface EngineLoadDeps {
  /** The gzip asset's address, "/assets/tavoro_db_wasm_bg.wasm-<hash>.gz". */
  assetUrl: string;
  /** The page's origin, which the cache address belongs to. */
  origin: string;
  caches: Pick<CacheStorage, "open"> | null;
  fetch: (input: string, init?: RequestInit) => Promise<Response>;
  compile: (response: Response) => Promise<WebAssembly.Module>;
}

/**
 * The build's version of the engine: the content hash Vite writes into the
 * asset's name, so a new build never reuses an old cache entry. Null when the
 * name carries none (the dev server), and then nothing is cached.
 */
export function engineVersion(assetUrl: string): string | null {
  return /\.wasm-([A-Za-z0-9_-]+)\.gz(?:[?#].*)?$/.exec(assetUrl)?.[1] ?? null;
}

export function engineCacheAddress(origin: string, version: string): string {
  return new URL(`/__tavoro/db-engine-${version}.wasm`, origin).href;
}

function loadFailure(cause?: unknown): DbError {
  return new DbError(ENGINE_NOT_LOADED, "ENGINE_LOAD", cause === undefined ? undefined : { cause });
}

function isWasm(response: Response): boolean {
  const type = response.headers.get("content-type") ?? "";
  return type.split(";")[0]?.trim().toLowerCase() === WASM_TYPE;
}

function wasmResponse(body: ReadableStream<Uint8Array>): Response {
  return new Response(body, { headers: { "content-type": WASM_TYPE } });
}

/** Compiles the response as a stream where the browser can, else from its whole bytes. */
export function compileWasm(response: Response): Promise<WebAssembly.Module> {
  if (typeof WebAssembly.compileStreaming === "function") return WebAssembly.compileStreaming(response);
  return response.arrayBuffer().then((bytes) => WebAssembly.compile(bytes));
}

async function openCache(deps: EngineLoadDeps): Promise<Cache | null> {
  try {
    return (await deps.caches?.open(ENGINE_CACHE)) ?? null;
  } catch {
    return null;
  }
}

// The service worker answers the cache-only fetch; without one the cache is asked itself.
async function cachedCopy(deps: EngineLoadDeps, cache: Cache, address: string): Promise<Response | null> {
  try {
    const answer = await deps.fetch(address, { cache: "only-if-cached", mode: "same-origin" });
    if (answer.ok && isWasm(answer)) return answer;
  } catch {
    // Not answered: look in the cache below.
  }
  try {
    return (await cache.match(address)) ?? null;
  } catch {
    return null;
  }
}

/**
 * The body with its first four bytes read, put back in front of the rest so
 * nothing is lost; null for an empty body.
 */
async function peekMagic(
  body: ReadableStream<Uint8Array>,
): Promise<{ magic: boolean; stream: ReadableStream<Uint8Array> } | null> {
  const reader = body.getReader();
  const head: Uint8Array[] = [];
  let length = 0;
  let done = false;
  while (length < WASM_MAGIC.length && !done) {
    const next = await reader.read();
    done = next.done;
    if (next.value && next.value.length > 0) {
      head.push(next.value);
      length += next.value.length;
    }
  }
  if (length === 0) return null;
  const first = new Uint8Array(length);
  let at = 0;
  for (const piece of head) {
    first.set(piece, at);
    at += piece.length;
  }
  const magic = WASM_MAGIC.every((byte, index) => first[index] === byte);
  const stream = new ReadableStream<Uint8Array>({
    start(controller) {
      controller.enqueue(first);
      if (done) controller.close();
    },
    async pull(controller) {
      const next = await reader.read();
      if (next.done) controller.close();
      else controller.enqueue(next.value);
    },
    cancel: (reason) => reader.cancel(reason),
  });
  return { magic, stream };
}

async function fetchAsset(deps: EngineLoadDeps): Promise<ReadableStream<Uint8Array>> {
  let response: Response;
  try {
    response = await deps.fetch(deps.assetUrl, { credentials: "same-origin" });
  } catch (error) {
    throw loadFailure(error);
  }
  if (!response.ok || !response.body) throw loadFailure();
  const peeked = await peekMagic(response.body);
  if (peeked === null) throw loadFailure();
  // The magic first: the transport already undid the gzip.
  if (peeked.magic) return peeked.stream;
  // The library's types cannot see that a byte writer takes these chunks.
  const gunzip = new DecompressionStream("gzip") as unknown as ReadableWritablePair<Uint8Array, Uint8Array>;
  return peeked.stream.pipeThrough(gunzip);
}

async function dropOthers(cache: Cache, address: string): Promise<void> {
  for (const request of await cache.keys()) {
    if (request.url !== address) await cache.delete(request);
  }
}

/** The compiled engine module, or a failure reading "The database engine could not be loaded…". */
export async function loadEngineModule(deps: EngineLoadDeps): Promise<WebAssembly.Module> {
  const version = engineVersion(deps.assetUrl);
  const cache = version === null ? null : await openCache(deps);
  const address = version === null ? "" : engineCacheAddress(deps.origin, version);

  if (cache) {
    const cached = await cachedCopy(deps, cache, address);
    if (cached) {
      try {
        return await deps.compile(cached);
      } catch {
        // A copy this browser no longer compiles: fetch a fresh one.
        await cache.delete(address).catch(() => false);
      }
    }
  }

  const body = await fetchAsset(deps);
  if (!cache) {
    try {
      return await deps.compile(wasmResponse(body));
    } catch (error) {
      throw loadFailure(error);
    }
  }
  const [kept, compiled] = body.tee();
  const stored = cache
    .put(address, wasmResponse(kept))
    .then(() => dropOthers(cache, address))
    .catch(() => undefined);
  try {
    return await deps.compile(wasmResponse(compiled));
  } catch (error) {
    await stored;
    await cache.delete(address).catch(() => false);
    throw loadFailure(error);
  }
}
