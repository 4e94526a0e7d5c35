// @vitest-environment node
// A read sent to the readers' worker comes back from the page whenever the worker
// cannot do it: a host with no workers, a worker that fails to start, or one whose
// module cannot load there. Only the read's own refusal is an error.
import { serveBuiltModules, TEST_MODULE_URLS } from "./test-modules";

vi.mock("./asset-urls", () => TEST_MODULE_URLS);

type Reply = { id: number } & ({ onPage: true } | { error: { message: string; code: string } });

// A worker that answers every call with `reply`, or fails as it starts.
function workerThat(reply: ((id: number) => Reply) | "fails to start") {
  return class {
    private listeners: Record<string, ((event: unknown) => void)[]> = {};
    addEventListener(type: string, listener: (event: unknown) => void) {
      (this.listeners[type] ??= []).push(listener);
    }
    postMessage({ id }: { id: number }) {
      setTimeout(() => {
        if (reply === "fails to start") this.listeners.error?.forEach((listener) => listener(new Event("error")));
        else this.listeners.message?.forEach((listener) => listener({ data: reply(id) }));
      });
    }
    terminate() {}
  };
}

const CSV = "Date,Amount\n2026-01-02,100\n";
const ROWS = [
  ["Date", "Amount"],
  ["2026-01-02", "100"],
];

describe("a read the readers' worker cannot do is read on the page", () => {
  beforeEach(() => {
    vi.resetModules();
    serveBuiltModules();
  });
  afterEach(() => vi.unstubAllGlobals());

  it.each([
    ["a host with no workers", undefined],
    ["a worker that fails to start", workerThat("fails to start")],
    ["a worker whose module cannot load there", workerThat((id) => ({ id, onPage: true }))],
  ])("%s", async (_name, worker) => {
    vi.stubGlobal("Worker", worker);
    const { importersParseCsvAway } = await import("./importers");
    await expect(importersParseCsvAway(CSV)).resolves.toEqual(ROWS);
  });

  it("a refusal from the worker stays a refusal", async () => {
    vi.stubGlobal("Worker", workerThat((id) => ({ id, error: { message: "This file is too large to read.", code: "TOO_LARGE" } })));
    const { importersParseCsvAway } = await import("./importers");
    await expect(importersParseCsvAway(CSV)).rejects.toMatchObject({ message: "This file is too large to read.", code: "TOO_LARGE" });
  });
});
