import { QueryClientProvider } from "@tanstack/react-query";
import { configure, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { DbError } from "@/base/db-error";
import { queryClient } from "@/engine/query-client";
import { makeMoney } from "@/kit";
import { setWindowWidth } from "@/kit/test/setup";
import type { StockItem } from "../page/stock-rules";

configure({ asyncUtilTimeout: 5_000 });
vi.setConfig({ testTimeout: 30_000 });

const engine = vi.hoisted(() => ({ db: {} as Record<string, ReturnType<typeof vi.fn>>, kicks: 0, toasts: [] as string[] }));
vi.mock("@/wasm/core", () => import("@/kit/test/fake-core"));
vi.mock("@/engine/client", () => ({ db: new Proxy({}, { get: (_, method: string) => engine.db[method] }) }));
vi.mock("@/etims/etims-services", () => ({ kickEtimsOutbox: () => void (engine.kicks += 1) }));
vi.mock("@/notify/notify", () => ({
  toast: {
    success: (title: string, options?: { description?: string }) => void engine.toasts.push([title, options?.description].filter(Boolean).join(" — ")),
    error: (title: string) => void engine.toasts.push(`error: ${title}`),
  },
}));

const { MoveDialog } = await import("./move-dialog");

const flour: StockItem = {
  id: "flour",
  name: "Flour 2kg",
  unit: "U",
  quantity: 4,
  reserved: 0,
  available: 4,
  cost: 15_000,
  value: 60_000,
  costKnown: true,
  trackQuantity: true,
  taxClass: "non_vat",
  archived: false,
  trackBatches: false,
  lastMoveDate: "2026-03-01",
};
const money = makeMoney("KES");
const readMoney = (text: string) => (!text.trim() ? null : (money.parse(text) ?? undefined));

function open(mode: "in" | "out" | "count" | "revalue", props: { etims?: boolean; allowNegativeStock?: boolean; item?: StockItem } = {}) {
  const onClose = vi.fn();
  render(
    <QueryClientProvider client={queryClient}>
      <MoveDialog
        mode={mode}
        item={props.item ?? flour}
        items={[props.item ?? flour]}
        locations={null}
        defaultLocationId=""
        byLocation={null}
        allowNegativeStock={props.allowNegativeStock ?? false}
        etims={props.etims ?? false}
        vat={{ registered: false, standardBps: 0, reducedBps: null }}
        accounts={[{ id: "cash", code: "1000", name: "Cash", role: "cash" }]}
        suppliers={[]}
        money={money}
        readMoney={readMoney}
        today="2026-03-02"
        day={(date) => date}
        locale="en-KE"
        onClose={onClose}
      />
    </QueryClientProvider>,
  );
  return onClose;
}

beforeEach(() => {
  setWindowWidth(1280);
  queryClient.clear();
  engine.kicks = 0;
  engine.toasts = [];
  engine.db = { stockQuantityAt: vi.fn(async () => 4) };
});

describe("the movement dialog against the engine", () => {
  it("shows the engine's oversell refusal and stays open; allowed to oversell, it records and kicks the eTIMS runner", async () => {
    const user = userEvent.setup();
    engine.db.requestStockMove = vi.fn(async (input: { confirmOversell?: boolean }) => {
      if (!input.confirmOversell) throw new DbError("This sale oversells stock. Confirm to continue.", "STOCK_CONFIRMATION_REQUIRED");
      return { id: "m-1", kind: "discard", seq: 2 };
    });
    const onClose = open("out", { etims: true });
    await user.type(screen.getByLabelText("How many"), "9");
    await user.click(screen.getByRole("button", { name: "Save" }));
    expect(await screen.findByText("This sale oversells stock. Confirm to continue.")).toBeInTheDocument();
    expect(onClose).not.toHaveBeenCalled();
    expect(engine.kicks).toBe(0);

    await user.click(screen.getByRole("switch", { name: "Allow this movement to oversell" }));
    await user.click(screen.getByRole("button", { name: "Save" }));
    await waitFor(() => expect(onClose).toHaveBeenCalled());
    expect(engine.db.requestStockMove).toHaveBeenLastCalledWith(expect.objectContaining({ kind: "discard", quantity: 9, confirmOversell: true, etims: true }));
    expect(engine.kicks).toBe(1);
  });

  it("tells a count held for approval, and starts at what the books hold", async () => {
    const user = userEvent.setup();
    engine.db.requestStockMove = vi.fn(async () => ({ docKind: "stock_adjustment", status: "pending", id: "r-1" }));
    const onClose = open("count", { etims: true });
    expect(screen.getByLabelText("How many you counted")).toHaveValue("4");
    expect(await screen.findByText("Books: 4 U on 2026-03-02")).toBeInTheDocument();
    await user.clear(screen.getByLabelText("How many you counted"));
    await user.type(screen.getByLabelText("How many you counted"), "3");
    await user.click(screen.getByRole("button", { name: "Save" }));
    await waitFor(() => expect(onClose).toHaveBeenCalled());
    expect(engine.toasts).toEqual(["Sent for approval — Stock changes once approved."]);
    expect(engine.kicks).toBe(0);
  });

  it("hides the oversell switch where the business allows negative stock, and warns of a backdated movement", async () => {
    const user = userEvent.setup();
    open("out", { allowNegativeStock: true, item: { ...flour, lastMoveDate: "2026-03-05" } });
    expect(screen.queryByRole("switch", { name: "Allow this movement to oversell" })).toBeNull();
    expect(screen.getByText("Dated before the last movement (2026-03-05). Later sales keep the cost they left at.")).toBeInTheDocument();
    await user.type(screen.getByLabelText("How many"), "x");
    await user.click(screen.getByRole("button", { name: "Save" }));
    expect(await screen.findByText("Enter a number like 12 or 2.5.")).toBeInTheDocument();
    expect(engine.db.requestStockMove).toBeUndefined();
  });

  it("stops a purchase not paid yet without a supplier before the engine", async () => {
    const user = userEvent.setup();
    engine.db.requestStockMove = vi.fn();
    open("in");
    await user.type(screen.getByLabelText("How many"), "5");
    await user.click(screen.getByRole("button", { name: "Save" }));
    expect(await screen.findByText("Choose where the money came from.")).toBeInTheDocument();
    expect(engine.db.requestStockMove).not.toHaveBeenCalled();
  });
});
