// The item import dialog over a stand-in engine: a file read, its columns taken as
// guessed, the rows checked, and one `importStockItems` sent with only the new items.
import { QueryClientProvider } from "@tanstack/react-query";
import { render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import "@/kit/test/setup";
import { queryClient } from "@/engine/query-client";

const engine = vi.hoisted(() => ({ db: null as unknown as Record<string, ReturnType<typeof vi.fn>> }));
const picked = vi.hoisted(() => ({ file: null as File | null, rows: [] as string[][] }));
vi.mock("@/engine/client", async (importOriginal) => ({
  ...(await importOriginal<object>()),
  db: new Proxy({}, { get: (_, method: string) => engine.db[method] }),
}));
vi.mock("@/wasm/core", async () => ({ core: (await import("@/books/test/fake-books")).testCore }));
vi.mock("@/files/open", () => ({ pickFile: async () => picked.file }));
vi.mock("@/etims/etims-services", () => ({ kickEtimsOutbox: vi.fn() }));
vi.mock("./read-item-file", async (importOriginal) => ({
  ...(await importOriginal<object>()),
  readItemFile: async () => picked.rows,
}));

const { fakeDb, COMPANY } = await import("@/books/test/fake-books");
const { toast } = await import("@/notify/notify");
const { ImportItemsDialog } = await import("./import-items-dialog");

function mount(importStockItems: (input: unknown) => unknown) {
  engine.db = fakeDb({
    company: () => COMPANY,
    getBusinessProfile: () => ({ vatRegistered: true }),
    getMeta: () => null,
    stockItems: () => [{ name: "Sugar 1kg" }],
    importStockItems,
  });
  queryClient.clear();
  const onOpenChange = vi.fn();
  render(
    <QueryClientProvider client={queryClient}>
      <ImportItemsDialog open onOpenChange={onOpenChange} />
    </QueryClientProvider>,
  );
  return onOpenChange;
}

describe("importing items", () => {
  beforeEach(() => {
    picked.file = new File(["x"], "stock.xlsx");
    picked.rows = [
      ["Stock take, March"],
      ["Product", "Qty", "Selling price", "VAT"],
      ["sugar 1KG", "4", "180", "16"],
      ["Rice 2kg", "1,200", "348", "16%"],
      ["Salt", "", "116", "Exempt"],
      ["Beans", "two", "200", ""],
    ];
  });

  it("sends only the new rows, without their rates, after showing what it found", async () => {
    const user = userEvent.setup();
    const importStockItems = vi.fn(() => ({ created: 2, skipped: [], value: 0, entryId: null }));
    const told = vi.spyOn(toast, "success");
    const onOpenChange = mount(importStockItems);
    await user.click(await screen.findByRole("button", { name: "Choose a CSV or Excel file" }));
    expect(await screen.findByText("What each column holds")).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "Continue" }));

    expect(await screen.findByText("2 items ready")).toBeInTheDocument();
    expect(screen.getByText("1 row can't be read")).toBeInTheDocument();
    expect(screen.getByText("Already in stock, left as they are: sugar 1KG.")).toBeInTheDocument();
    expect(screen.getByText('Row 6: Quantity "two" is not a number')).toBeInTheDocument();
    const preview = screen.getByRole("table");
    expect(within(preview).getByRole("columnheader", { name: "Sells at, before VAT" })).toBeInTheDocument();
    expect(within(preview).getAllByRole("row").map((row) => row.textContent)).toEqual([
      "ItemCodeOn handCost eachSells at, before VATVAT",
      "Rice 2kg1,200KSh 30016%",
      "Salt0KSh 116Exempt",
    ]);

    await user.click(screen.getByRole("button", { name: "Import 2 items" }));
    expect(importStockItems).toHaveBeenCalledWith({
      date: "2025-03-14",
      etims: false,
      items: [
        { row: 4, name: "Rice 2kg", price: 30_000, taxClass: "standard", openingQuantity: 1200, trackQuantity: true },
        { row: 5, name: "Salt", price: 11_600, taxClass: "exempt", openingQuantity: 0, trackQuantity: true },
      ],
    });
    await vi.waitFor(() => expect(onOpenChange).toHaveBeenCalledWith(false));
    expect(told).toHaveBeenCalledWith("2 added.");
  });

  it("keeps the dialog open with the engine's sentence when the import is refused", async () => {
    const user = userEvent.setup();
    const { DbError } = await import("@/base/db-error");
    const onOpenChange = mount(() => {
      throw new DbError("Books are locked up to 2025-03-31; this transaction cannot be changed", "INVALID_INPUT");
    });
    await user.click(await screen.findByRole("button", { name: "Choose a CSV or Excel file" }));
    await user.click(await screen.findByRole("button", { name: "Continue" }));
    await user.click(await screen.findByRole("button", { name: "Import 2 items" }));
    expect(await screen.findByText("Books are locked up to 31 Mar 2025; this transaction cannot be changed.")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Import 2 items" })).toBeEnabled();
    expect(onOpenChange).not.toHaveBeenCalled();
  });

  it("asks for the item name column when no header names one", async () => {
    const user = userEvent.setup();
    picked.rows = [["Code", "Qty"], ["6161", "2"]];
    mount(vi.fn());
    await user.click(await screen.findByRole("button", { name: "Choose a CSV or Excel file" }));
    await user.click(await screen.findByRole("button", { name: "Continue" }));
    expect(await screen.findByTestId("columns-error")).toHaveTextContent("Choose the column with the item names.");
  });
});
