import { QueryClientProvider } from "@tanstack/react-query";
import { configure, act, render, screen } from "@testing-library/react";
import { queryClient } from "@/engine/query-client";
import { setWindowWidth } from "@/kit/test/setup";
import { COMPANY, fakeDb, KE_CHART } from "./test/fake-books";

// Dialogs render slowly while the whole suite shares the machine; give them room.
configure({ asyncUtilTimeout: 5_000 });
vi.setConfig({ testTimeout: 30_000 });

const engine = vi.hoisted(() => ({ db: null as unknown as Record<string, ReturnType<typeof vi.fn>> }));
vi.mock("@/engine/client", async (importOriginal) => ({
  ...(await importOriginal<object>()),
  db: new Proxy({}, { get: (_, method: string) => engine.db[method] }),
}));
vi.mock("@/wasm/core", async () => ({ core: (await import("./test/fake-books")).testCore }));

const { BooksDialogsHost } = await import("./dialogs-host");
type Openers = import("./dialogs-host").BooksOpeners;

describe("books dialogs host", () => {
  it("hands out openers that open each dialog, and takes them back when it goes", async () => {
    setWindowWidth(1200);
    engine.db = fakeDb({
      company: () => COMPANY,
      listAccounts: () => KE_CHART,
      getBusinessProfile: () => ({}),
      getMeta: () => null,
      closeChecklist: () => ({ checks: [{ kind: "inbox", done: false }] }),
    });
    const openers: Partial<Openers> = {};
    const unplugged: string[] = [];
    const register = <K extends keyof Openers>(name: K, open: Openers[K]) => {
      openers[name] = open;
      return () => void unplugged.push(name);
    };
    const view = render(
      <QueryClientProvider client={queryClient}>
        <BooksDialogsHost register={register} />
      </QueryClientProvider>,
    );
    expect(Object.keys(openers)).toEqual(["recordMoney", "closeDialog", "openingBalances"]);

    act(() => openers.recordMoney!("out"));
    expect(await screen.findByText("Record money out", {}, { timeout: 5_000 })).toBeInTheDocument();
    await act(async () => screen.getByRole("button", { name: "Close" }).click());
    act(() => openers.closeDialog!("2025-02-28"));
    expect(await screen.findByText("Lock up to 28 Feb?")).toBeInTheDocument();
    expect(await screen.findByText("1 check is still open. You can lock anyway.")).toBeInTheDocument();

    view.unmount();
    expect(unplugged).toEqual(["recordMoney", "closeDialog", "openingBalances"]);
  });
});
