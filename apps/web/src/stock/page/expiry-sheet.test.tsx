import { QueryClientProvider } from "@tanstack/react-query";
import { configure, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { queryClient } from "@/engine/query-client";
import { makeMoney } from "@/kit";
import { setWindowWidth } from "@/kit/test/setup";
import type { StockBatch } from "./stock-rules";

configure({ asyncUtilTimeout: 5_000 });
vi.setConfig({ testTimeout: 30_000 });

const engine = vi.hoisted(() => ({ db: {} as Record<string, ReturnType<typeof vi.fn>> }));
vi.mock("@/wasm/core", () => import("@/kit/test/fake-core"));
vi.mock("@/engine/client", () => ({ db: new Proxy({}, { get: (_, method: string) => engine.db[method] }) }));

const { ExpirySheet } = await import("./expiry-sheet");

const batch = (id: string, fields: Partial<StockBatch>): StockBatch => ({
  id,
  itemId: "milk",
  itemName: "Milk 500ml",
  batchNo: id.toUpperCase(),
  expiryDate: "2026-03-10",
  quantity: 4,
  value: 20_000,
  expired: false,
  daysLeft: 8,
  ...fields,
});

function open(onWriteOff?: (batch: StockBatch) => void) {
  render(
    <QueryClientProvider client={queryClient}>
      <ExpirySheet today="2026-03-02" money={makeMoney("KES")} day={(date) => date} locale="en-KE" onWriteOff={onWriteOff} onClose={() => {}} />
    </QueryClientProvider>,
  );
}

beforeEach(() => {
  setWindowWidth(1280);
  queryClient.clear();
});

describe("expiry and recalls against the engine", () => {
  it("asks for 90 days first, lists expired and near batches with their values, and writes off only a batch with stock", async () => {
    const user = userEvent.setup();
    engine.db = {
      stockExpiryReport: vi.fn(async ({ withinDays }: { withinDays: number }) =>
        withinDays === 30
          ? { asAt: "2026-03-02", withinDays, expired: [], near: [], expiredValue: 0, nearValue: 0 }
          : {
              asAt: "2026-03-02",
              withinDays,
              expired: [batch("b-old", { expiryDate: "2026-02-27", daysLeft: -3, expired: true, quantity: 2, value: 10_000 })],
              near: [batch("b-new", {}), batch("b-gone", { quantity: 0, value: 0, daysLeft: 0, expiryDate: "2026-03-02" })],
              expiredValue: 10_000,
              nearValue: 20_000,
            },
      ),
    };
    const writeOff = vi.fn();
    open(writeOff);
    const expired = await screen.findByRole("list", { name: "Expired" });
    expect(engine.db.stockExpiryReport).toHaveBeenCalledWith({ asAt: "2026-03-02", withinDays: 90 });
    expect(expired).toHaveTextContent("Milk 500ml · B-OLD");
    expect(expired).toHaveTextContent("Expired 2026-02-27");
    const near = screen.getByRole("list", { name: "Near expiry" });
    expect(near).toHaveTextContent("Expires 2026-03-10, in 8 days");
    expect(near).toHaveTextContent("Expires today");
    expect(within(near).getAllByRole("button", { name: "Write off" })).toHaveLength(1);
    await user.click(within(expired).getByRole("button", { name: "Write off" }));
    expect(writeOff).toHaveBeenCalledWith(expect.objectContaining({ id: "b-old" }));

    await user.click(screen.getByRole("radio", { name: "Within 30 days" }));
    expect(await screen.findByText("Nothing expired or expiring.")).toBeInTheDocument();
  });

  it("recalls a batch number: what is still on the shelf and who bought it", async () => {
    const user = userEvent.setup();
    engine.db = {
      stockExpiryReport: vi.fn(async () => ({ asAt: "2026-03-02", withinDays: 90, expired: [], near: [], expiredValue: 0, nearValue: 0 })),
      stockBatchRecall: vi.fn(async ({ batchNo }: { batchNo: string }) =>
        batchNo === "L-9"
          ? { batches: [], buyers: [], onHand: 0 }
          : {
              batches: [batch("b-1", {})],
              buyers: [{ batchId: "b-1", batchNo: "B-1", itemName: "Milk 500ml", invoiceId: "i-1", invoiceNumber: "INV-0007", date: "2026-02-20", customerName: "Amina", phone: "0712 000000", email: null, quantity: 3 }],
              onHand: 4,
            },
      ),
    };
    open();
    await user.type(screen.getByRole("textbox", { name: "Batch number" }), " b-1 {Enter}");
    expect(await screen.findByText("4 still on the shelf")).toBeInTheDocument();
    expect(engine.db.stockBatchRecall).toHaveBeenCalledWith({ batchNo: "b-1" });
    expect(screen.getByText("INV-0007 · 2026-02-20 · Milk 500ml · 0712 000000")).toBeInTheDocument();
    expect(screen.getByText("bought 3")).toBeInTheDocument();
    await user.clear(screen.getByRole("textbox", { name: "Batch number" }));
    await user.type(screen.getByRole("textbox", { name: "Batch number" }), "L-9");
    await user.click(screen.getByRole("button", { name: "Find batch" }));
    expect(await screen.findByText("No sales from that batch.")).toBeInTheDocument();
  });
});
