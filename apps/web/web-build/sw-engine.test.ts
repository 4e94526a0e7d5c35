// @vitest-environment node
// The service worker's engine part, run as the browser runs it: the script
// itself on a stand-in worker scope with a cache of its own.
import { readFileSync } from "node:fs";

const SCRIPT = readFileSync(new URL("./sw-engine.js", import.meta.url), "utf8");
const ORIGIN = "https://books.example";
const ENGINE_URL = `${ORIGIN}/__tavoro/tavoro_db_wasm_bg-1a2b3c.wasm`;

type FetchListener = (event: { request: Request; respondWith: (answer: Promise<Response>) => void }) => void;

function workerScope(open: (name: string) => Promise<Pick<Cache, "match">>) {
  let listener: FetchListener | null = null;
  const opened: string[] = [];
  const scope = {
    location: new URL(`${ORIGIN}/sw.js`),
    caches: {
      open: (name: string) => {
        opened.push(name);
        return open(name);
      },
    },
    addEventListener: (type: string, run: FetchListener) => {
      if (type === "fetch") listener = run;
    },
  };
  new Function("self", SCRIPT)(scope);
  /** The worker's answer to `url`, or null when it leaves the request to the network. */
  const fetch = async (url: string): Promise<Response | null> => {
    const answers: Promise<Response>[] = [];
    listener!({ request: new Request(url), respondWith: (given) => answers.push(given) });
    return answers.length === 0 ? null : await answers[0]!;
  };
  return { fetch, opened };
}

const stored = () => new Response(new Uint8Array([0, 0x61, 0x73, 0x6d]), { headers: { "content-type": "application/wasm" } });

describe("the engine cache of the service worker", () => {
  it("answers the engine's address from the tavoro-db-engine cache", async () => {
    const cache = { match: vi.fn(async (url: string) => (url === ENGINE_URL ? stored() : undefined)) };
    const worker = workerScope(async () => cache);
    const answer = await worker.fetch(ENGINE_URL);
    expect(answer?.status).toBe(200);
    expect(answer?.headers.get("content-type")).toBe("application/wasm");
    expect(new Uint8Array(await answer!.arrayBuffer())).toEqual(new Uint8Array([0, 0x61, 0x73, 0x6d]));
    expect(worker.opened).toEqual(["tavoro-db-engine"]);
  });

  it.each([
    ["absent from the cache", async () => ({ match: async () => undefined })],
    ["a cache that cannot be opened", async () => Promise.reject(new Error("SecurityError"))],
    ["a lookup that fails", async () => ({ match: async () => Promise.reject(new Error("broken")) })],
  ])("answers 404 with no body when %s", async (_, open) => {
    const answer = await workerScope(open as () => Promise<Pick<Cache, "match">>).fetch(ENGINE_URL);
    expect(answer?.status).toBe(404);
    expect(await answer!.text()).toBe("");
  });

  it.each([
    `${ORIGIN}/assets/startup-1a2b.js`,
    `${ORIGIN}/`,
    `${ORIGIN}/settings/__tavoro/x`,
    `${ORIGIN}/__tavoroX/engine.wasm`,
    "https://elsewhere.example/__tavoro/engine.wasm",
    "https://app.tavoro.example/__tavoro/engine.wasm",
  ])("leaves %s to the network", async (url) => {
    const worker = workerScope(async () => ({ match: async () => stored() }));
    expect(await worker.fetch(url)).toBeNull();
    expect(worker.opened).toEqual([]);
  });
});
