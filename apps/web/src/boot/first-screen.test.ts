// The reads the boot sends before the first screen is drawn: the status and the
// module switches always, and the home's first card only on a device book's home.
import { QueryClient } from "@tanstack/react-query";
import type { AppRouter } from "@/app/router";
import { setBookContext } from "@/page/book-context";
import { startFirstReads } from "./first-screen";

const engine = vi.hoisted(() => ({ calls: [] as string[] }));

vi.mock("@/engine/client", async (importOriginal) => ({
  ...(await importOriginal<object>()),
  db: new Proxy(
    {},
    {
      get: (_, method: string) => async () => {
        engine.calls.push(method);
        if (method === "status") return { ready: true, company: { name: "Duka", packId: "ke", currency: "KES" } };
        return method === "getMeta" ? null : [];
      },
    },
  ),
}));
vi.mock("@/wasm/core", async () => ({ core: (await import("@/books/test/fake-books")).testCore }));
vi.mock("@/device/businesses", async (importOriginal) => ({ ...(await importOriginal<object>()), activeBusinessId: () => "biz" }));

function routerAt(pathname: string): AppRouter {
  return { latestLocation: { pathname }, matchRoutes: () => [], buildLocation: () => ({ pathname: "/setup" }) } as unknown as AppRouter;
}

describe("the first reads", () => {
  afterEach(() => setBookContext({ isCloud: false }));

  it.each([
    { case: "a device book's home", path: "/", isCloud: false, reads: ["status", "listModules", "listAccounts", "getMeta", "balances", "monthlyTotals"] },
    // A cloud member's home waits for their sign-in and grants.
    { case: "a cloud book's home", path: "/", isCloud: true, reads: ["status", "listModules"] },
    { case: "another screen", path: "/invoices", isCloud: false, reads: ["status", "listModules"] },
    { case: "a public page", path: "/account", isCloud: false, reads: [] },
  ])("$case", async ({ path, isCloud, reads }) => {
    engine.calls = [];
    setBookContext({ isCloud });
    const client = new QueryClient();
    startFirstReads(client, routerAt(path), () => false, Promise.resolve());
    await vi.waitFor(() => expect(engine.calls).toHaveLength(reads.length));
    // Nothing more follows.
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(engine.calls).toEqual(reads);
  });
});
