// The book's first reads from the entry module: sent once the engine client can call,
// never for a public page, and not sent again when the boot asks for them.
import { queryClient } from "@/engine/query-client";
import { startBookReads } from "./first-screen";
import { startEarlyReads } from "./early-reads";

const sent: string[] = [];
let helpers: () => Promise<void> = async () => {};

vi.mock("@/wasm/helpers", () => ({ loadHelpers: () => helpers() }));
vi.mock("@/host/desktop", () => ({ isDesktopHost: () => false, loadDeviceIdentity: async () => ({}) }));
vi.mock("@/engine/client", () => ({
  isUnservedError: () => false,
  db: new Proxy(
    {},
    {
      get:
        (_, method: string) =>
        async () => {
          sent.push(method);
          return method === "status" ? { company: null } : [];
        },
    },
  ),
}));

function at(pathname: string) {
  window.history.replaceState(null, "", pathname);
}

beforeEach(() => {
  sent.length = 0;
  helpers = async () => {};
  queryClient.clear();
});

describe("early reads", () => {
  it.each([
    ["the home", "/", ["status", "listModules"]],
    ["the desktop window's boot page", "/index.html", ["status", "listModules"]],
    ["a screen of the book", "/money/review", ["status", "listModules"]],
    ["a public page", "/account", []],
  ])("at %s", async (_, pathname, reads) => {
    at(pathname);
    await startEarlyReads();
    // The boot's own call finds the reads on their way or in.
    startBookReads(queryClient, pathname === "/index.html" ? "/" : pathname);
    await vi.waitFor(() => expect(queryClient.isFetching()).toBe(0));
    expect(sent).toEqual(reads);
  });

  it("leaves the reads to the boot when the helpers module cannot start", async () => {
    at("/");
    helpers = () => Promise.reject(new Error("no helpers"));
    await startEarlyReads();
    expect(sent).toEqual([]);
  });
});
