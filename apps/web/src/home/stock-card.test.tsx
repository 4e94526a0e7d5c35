import { render, screen } from "@testing-library/react";
import { createMemoryHistory, createRootRoute, createRouter, RouterProvider } from "@tanstack/react-router";
import { makeMoney } from "@/kit";
import { glanceLine, StockGlanceCard, type StockAlerts } from "./stock-card";

vi.mock("@/wasm/core", () => import("@/kit/test/fake-core"));

const money = makeMoney("KES");
const alerts = (fields: Partial<StockAlerts>): StockAlerts => ({ itemCount: 1, oversold: 0, low: 0, out: 0, value: 150_000, items: [], ...fields });

describe("the home stock card", () => {
  it.each([
    [alerts({}), "1 item · KSh 1,500 on hand"],
    [alerts({ itemCount: 7, low: 2, oversold: 1 }), "7 items · 2 low · 1 oversold · KSh 1,500 on hand"],
    [alerts({ itemCount: 3, low: 1, out: 1, oversold: 1, value: 0 }), "3 items · 1 low · 1 out · 1 oversold · KSh 0 on hand"],
  ])("reads %#", (given, line) => {
    expect(glanceLine(given, money)).toBe(line);
  });

  it("lists the items needing attention with their state, and shows nothing without an answer", async () => {
    const items = [
      { itemId: "a", name: "Sugar 1kg", onHand: -2, reorderLevel: null, state: "oversold" as const },
      { itemId: "b", name: "Salt", onHand: 0, reorderLevel: 5, state: "out" as const },
      { itemId: "c", name: "Rice", onHand: 2.5, reorderLevel: 5, state: "low" as const },
    ];
    const rootRoute = createRootRoute({ component: () => <StockGlanceCard alerts={alerts({ itemCount: 9, items })} money={money} /> });
    const router = createRouter({ routeTree: rootRoute, history: createMemoryHistory({ initialEntries: ["/"] }) });
    render(<RouterProvider router={router} />);
    expect(await screen.findByRole("link", { name: "Open stock" })).toHaveAttribute("href", "/stock");
    const rows = screen.getAllByRole("listitem").map((row) => row.textContent);
    expect(rows).toEqual(["Sugar 1kg-2Oversold", "Salt0Out", "Rice2.5Low"]);
    const { container } = render(<StockGlanceCard alerts={undefined} money={money} />);
    expect(container).toBeEmptyDOMElement();
  });
});
