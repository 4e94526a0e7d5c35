import { render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import "@/kit/test/setup";
import { itemRows, type StockItem } from "./stock-rules";
import { ActionsMenu } from "./item-table";

vi.mock("@/wasm/core", () => import("@/kit/test/fake-core"));

const item: StockItem = {
  id: "beans",
  name: "Beans",
  unit: "KG",
  quantity: 4,
  reserved: 0,
  available: 4,
  cost: 100,
  value: 400,
  costKnown: true,
  trackQuantity: true,
  taxClass: "non_vat",
  archived: false,
  trackBatches: false,
};

function menuFor() {
  const actions = { move: vi.fn(), history: vi.fn(), edit: vi.fn() };
  render(<ActionsMenu row={itemRows([item])[0]!} actions={actions} />);
  return { actions, button: () => screen.getByRole("button", { name: "Actions for Beans" }) };
}

// The row's menu is made on its button's first press and must then behave as if it had
// been there all along: open, take the focus, give it back, and act on the item only.
describe("a stock row's actions menu", () => {
  it("opens on the first click with the focus in it, and gives the focus back on Escape", async () => {
    const user = userEvent.setup();
    const { button } = menuFor();
    await user.click(button());
    await waitFor(() => expect(screen.getByRole("menu")).toContainElement(document.activeElement as HTMLElement));
    await user.keyboard("{Escape}");
    await waitFor(() => expect(screen.queryByRole("menu")).toBeNull());
    expect(button()).toHaveFocus();
  });

  it.each(["{ArrowDown}", "{Enter}"])("opens from the keyboard (%s) and acts on the item", async (key) => {
    const user = userEvent.setup();
    const { actions, button } = menuFor();
    button().focus();
    await user.keyboard(key);
    await user.click(await screen.findByRole("menuitem", { name: "Edit" }));
    expect(actions.edit).toHaveBeenCalledWith(item);
    expect(actions.history).not.toHaveBeenCalled();
  });
});
