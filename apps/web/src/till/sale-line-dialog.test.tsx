// The line dialog over a stand-in engine: what it shows while typing and what "Done" hands back.
import { QueryClientProvider } from "@tanstack/react-query";
import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import "@/kit/test/setup";
import { queryClient } from "@/engine/query-client";
import type { SaleLine } from "./line-rules";

const engine = vi.hoisted(() => ({ db: null as unknown as Record<string, ReturnType<typeof vi.fn>> }));
vi.mock("@/engine/client", async (importOriginal) => ({
  ...(await importOriginal<object>()),
  db: new Proxy({}, { get: (_, method: string) => engine.db[method] }),
}));
vi.mock("@/wasm/core", async () => ({ core: (await import("@/books/test/fake-books")).testCore }));

const { fakeDb, COMPANY } = await import("@/books/test/fake-books");
const { SaleLineDialog } = await import("./sale-line-dialog");

const LINE: SaleLine = {
  key: "l1",
  itemId: "sugar",
  name: "Sugar 1kg",
  unit: "PKT",
  quantity: 2,
  unitPrice: 18_000,
  taxClass: "standard",
  taxRateBps: 1600,
  discount: 0,
  trackBatches: false,
  batchId: null,
  batchNote: null,
};

function mount(line: Partial<SaleLine>, limitBps: number, answers: Record<string, (...args: never[]) => unknown> = {}) {
  engine.db = fakeDb({ company: () => COMPANY, ...answers });
  queryClient.clear();
  const onDone = vi.fn();
  const onOpenChange = vi.fn();
  render(
    <QueryClientProvider client={queryClient}>
      <SaleLineDialog open line={{ ...LINE, ...line }} limitBps={limitBps} saleDate="2026-03-10" onDone={onDone} onOpenChange={onOpenChange} />
    </QueryClientProvider>,
  );
  return { onDone, onOpenChange };
}

describe("the sale line dialog", () => {
  it("takes a percent off the line, shows it as the amount, and hands back the change", async () => {
    const user = userEvent.setup();
    const { onDone, onOpenChange } = mount({}, 10_000);
    expect(await screen.findByText(/KSh 180 · PKT/)).toBeInTheDocument();
    const quantity = screen.getByLabelText("Quantity");
    expect(quantity).toHaveFocus();
    await user.clear(quantity);
    await user.type(quantity, "2,5");
    await user.type(screen.getByLabelText("Discount %"), "150");
    expect(screen.getByLabelText("Discount")).toHaveValue("450");
    expect(screen.getByTestId("line-after-discount")).toHaveTextContent("KSh 0");
    await user.type(screen.getByLabelText("Discount"), "{End}{Backspace}");
    expect(screen.getByLabelText("Discount %")).toHaveValue("");
    expect(screen.getByLabelText("Discount")).toHaveValue("45");
    await user.keyboard("{Enter}");
    expect(onDone).toHaveBeenCalledWith({ quantity: 2.5, discount: 4_500, batchId: null, batchNote: null });
    expect(onOpenChange).toHaveBeenCalledWith(false);
  });

  it("keeps Done off past the role's limit or with a quantity that does not read", async () => {
    const user = userEvent.setup();
    const { onDone } = mount({ discount: 5_000 }, 1_000);
    const done = await screen.findByRole("button", { name: "Done" });
    expect(screen.getByLabelText("Discount")).toHaveValue("50");
    expect(screen.getByText("Your role allows up to 10% off a line.")).toBeInTheDocument();
    expect(done).toBeDisabled();
    await user.clear(screen.getByLabelText("Discount"));
    await user.type(screen.getByLabelText("Discount"), "-1");
    expect(screen.getByText("A discount can't be below zero.")).toBeInTheDocument();
    await user.clear(screen.getByLabelText("Discount"));
    await user.clear(screen.getByLabelText("Quantity"));
    await user.type(screen.getByLabelText("Quantity"), "0");
    expect(screen.getByLabelText("Quantity")).toHaveAttribute("aria-invalid", "true");
    expect(done).toBeDisabled();
    await user.keyboard("{Enter}");
    expect(onDone).not.toHaveBeenCalled();
  });

  it("shows what the first to expire takes from the batches, soonest first", async () => {
    const batches = [
      { id: "b2", batchNo: "B2", expiryDate: "2026-06-01", quantity: 5, expired: false },
      { id: "b1", batchNo: "B1", expiryDate: "2026-03-10", quantity: 1, expired: false },
    ];
    mount({ trackBatches: true, quantity: 3 }, 10_000, { stockBatches: () => batches });
    expect(await screen.findByTestId("line-takes")).toHaveTextContent("Takes: B1 × 1, B2 × 2");
  });

  it("warns when the item's batches can't be read", async () => {
    mount({ trackBatches: true }, 10_000);
    expect(await screen.findByText("Choose a batch with stock.")).toBeInTheDocument();
  });
});
