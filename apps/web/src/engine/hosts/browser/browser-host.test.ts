// @vitest-environment node
// A book kept in this browser: its worker is named by the book layout, every
// call of the window and of its assistant goes through one caller of it, and
// closing the books ends the worker.
import { serveBuiltModules, TEST_MODULE_URLS } from "@/wasm/test-modules";

vi.mock("@/wasm/asset-urls", () => TEST_MODULE_URLS);
vi.mock("@/host/desktop", () => ({ isDesktopHost: () => false, isMobileHost: () => false, invoke: vi.fn() }));

const { loadHelpers } = await import("@/wasm/helpers");
const { createBooksSession } = await import("../../client");
const { chooseHost } = await import("../choice");

/** A worker that answers each request with its method name, as the engine worker's replies look. */
function echoWorker(name: string) {
  const listeners: ((event: Event) => void)[] = [];
  const worker = {
    name,
    posted: [] as { id: number; method: string; args: unknown[] }[],
    terminated: false,
    postMessage(message: unknown) {
      const request = message as { id: number; method: string; args: unknown[] };
      worker.posted.push(request);
      queueMicrotask(() => {
        const data = { id: request.id, ok: true, result: request.method };
        for (const listener of listeners) listener(new MessageEvent("message", { data }));
      });
    },
    addEventListener(type: string, listener: (event: Event) => void) {
      if (type === "message") listeners.push(listener);
    },
    terminate() {
      worker.terminated = true;
    },
  };
  return worker;
}

describe("the browser host", () => {
  beforeAll(async () => {
    serveBuiltModules();
    await loadHelpers();
  });
  afterAll(() => vi.unstubAllGlobals());

  it("starts the business's named worker outside the desktop and ends it when the books close", async () => {
    let started: ReturnType<typeof echoWorker> | undefined;
    vi.stubGlobal(
      "Worker",
      class {
        constructor(_url: URL, options: { name: string; type: string }) {
          expect(options.type).toBe("module");
          started = echoWorker(options.name);
          return started as unknown as object;
        }
      },
    );
    const host = chooseHost({ id: "acme2024", mode: "device" } as Parameters<typeof chooseHost>[0]);
    expect(host.kind).toBe("browser");
    expect(started?.name).toBe("tavoro-books-worker:acme2024");

    const books = createBooksSession(host);
    await expect(books.client.listEntries()).resolves.toBe("listEntries");
    await expect(books.assistant.listAccounts()).resolves.toBe("aiExecute");
    // Ids of one counter: the window's call and the assistant's share the worker.
    expect(started?.posted.map((p) => [p.id, p.method])).toEqual([
      [1, "listEntries"],
      [2, "aiExecute"],
    ]);
    expect(await books.close()).toBe(true);
    expect(started?.terminated).toBe(true);
  });
});
