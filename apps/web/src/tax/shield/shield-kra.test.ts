import { renderHook } from "@testing-library/react";

const kra = vi.hoisted(() => ({ status: undefined as unknown, checks: [] as unknown[] }));
vi.mock("@/kra", () => ({
  useKraStatus: () => kra.status,
  kraOffers: (status: { enabled: boolean; products: string[] } | undefined, product: string) => !!status?.enabled && status.products.includes(product),
  isKraOffline: () => true,
  PinHint: () => null,
  kraGateway: { invoiceCheck: async (request: unknown) => void kra.checks.push(request) },
}));

const { useShieldKra } = await import("./shield-kra");

describe("what the Shield takes of the gateway", () => {
  it("offers the invoice check and the PIN hint only as the status lists them", async () => {
    kra.status = undefined;
    expect(renderHook(() => useShieldKra()).result.current).toEqual({ isOffline: expect.any(Function) });
    kra.status = { enabled: true, products: ["invoice"] };
    const offered = renderHook(() => useShieldKra()).result.current;
    expect(offered.PinHint).toBeUndefined();
    await offered.invoiceCheck!({ invoiceNumber: "KRAMW0042", invoiceDate: "2026-03-11" });
    expect(kra.checks).toEqual([{ invoiceNumber: "KRAMW0042", invoiceDate: "2026-03-11" }]);
    kra.status = { enabled: false, products: ["invoice", "pin"] };
    expect(renderHook(() => useShieldKra()).result.current.invoiceCheck).toBeUndefined();
    kra.status = { enabled: true, products: ["pin"] };
    expect(renderHook(() => useShieldKra()).result.current.PinHint).toBeDefined();
  });
});
