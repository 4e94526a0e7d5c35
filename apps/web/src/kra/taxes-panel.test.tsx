// The taxes-on-PIN panel alone: no PIN yet, what was kept, an offline ask, a
// refusal, set-up's skip, and "Use these" handing over what KRA listed.
import { QueryClientProvider } from "@tanstack/react-query";
import { configure, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { queryClient } from "@/engine/query-client";
import type { TaxesOnPinPanelProps } from "./taxes-panel";

configure({ asyncUtilTimeout: 5_000 });

const engine = vi.hoisted(() => ({ db: null as unknown as Record<string, ReturnType<typeof vi.fn>> }));
// A plain stand-in: what it answers is set per test, and the PINs asked for are kept.
const gateway = vi.hoisted(() => {
  const stand = { asked: [] as string[], answer: async (): Promise<unknown> => ({ pin: "", obligations: [] }), obligations: async (pin: string) => {
    stand.asked.push(pin);
    return stand.answer();
  } };
  return stand;
});
vi.mock("@/engine/client", async (importOriginal) => ({
  ...(await importOriginal<object>()),
  db: new Proxy({}, { get: (_, method: string) => engine.db[method] }),
}));
vi.mock("@/wasm/core", async () => {
  const { testCore } = await import("@/books/test/fake-books");
  return { core: { ...testCore, booksToday: (_zone: unknown, _pack: unknown, now: Date = new Date()) => new Date(now.getTime() + 3 * 3_600_000).toISOString().slice(0, 10) } };
});
vi.mock("./kra-gateway", async (importOriginal) => ({ ...(await importOriginal<object>()), kraGateway: gateway }));

const { fakeDb, COMPANY } = await import("@/books/test/fake-books");
const { KraError } = await import("./kra-gateway");
const { TaxesOnPinPanel, KRA_OFFLINE_TAXES } = await import("./taxes-panel");

function mount(props: Partial<TaxesOnPinPanelProps>) {
  engine.db = fakeDb({ company: () => COMPANY, getMeta: () => null });
  queryClient.clear();
  const onUse = vi.fn();
  render(
    <QueryClientProvider client={queryClient}>
      <TaxesOnPinPanel pin="A012345678B" onUse={onUse} {...props} />
    </QueryClientProvider>,
  );
  return onUse;
}

describe("the taxes on a PIN", () => {
  beforeEach(() => {
    gateway.asked = [];
  });

  it("waits for a PIN of the right pattern", () => {
    mount({ pin: "A0123" });
    expect(screen.getByText("Enter your KRA PIN first.")).toBeInTheDocument();
    expect(screen.queryByRole("button")).toBeNull();
  });

  it("shows what was kept for this PIN, and hands over a fresh answer", async () => {
    const user = userEvent.setup();
    gateway.answer = async () => ({ pin: "A012345678B", obligations: [{ id: "1", name: "Turnover Tax" }] });
    const onUse = mount({ pin: "a012 345 678b", saved: { pin: "A012345678B", fetchedAt: "2026-02-01T22:00:00Z", obligations: [] } });
    expect(screen.getByText("KRA lists no taxes on this PIN yet.")).toBeInTheDocument();
    expect(screen.getByText("From KRA on 2 Feb 2026.")).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "Ask KRA again" }));
    await screen.findByText("KRA has 1 tax on your PIN:");
    expect(gateway.asked).toEqual(["A012345678B"]);
    expect(screen.queryByText(/From KRA on/)).toBeNull();
    await user.click(screen.getByRole("button", { name: "Use these" }));
    await screen.findByText("Applied");
    expect(onUse).toHaveBeenCalledWith(expect.objectContaining({ pin: "A012345678B", obligations: [{ id: "1", name: "Turnover Tax" }] }));
  });

  it("ignores what was kept for another PIN", () => {
    mount({ saved: { pin: "P051234567X", fetchedAt: null, obligations: [] } });
    expect(screen.getByRole("button", { name: "Get them from KRA" })).toBeInTheDocument();
    expect(screen.queryByText("KRA lists no taxes on this PIN yet.")).toBeNull();
  });

  it.each([
    ["offline", "network", KRA_OFFLINE_TAXES],
    ["KRA busy", "busy", KRA_OFFLINE_TAXES],
    ["refused", "invalid", "KRA refused it."],
  ] as const)("says why nothing came: %s", async (_name, code, sentence) => {
    const user = userEvent.setup();
    gateway.answer = async () => {
      throw new KraError(code, "KRA refused it.", 400);
    };
    const onSkip = vi.fn();
    mount({ onSkip });
    await user.click(screen.getByRole("button", { name: "Get them from KRA" }));
    expect(await screen.findByRole("alert")).toHaveTextContent(sentence);
    await user.click(screen.getByRole("button", { name: "Set them myself" }));
    expect(onSkip).toHaveBeenCalled();
  });
});
