// The till PIN editor on a book kept on this device, over a scripted engine: a refusal of
// the manager's PIN stands at that field, marked; any other stands below the form.
import { QueryClientProvider } from "@tanstack/react-query";
import { render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import "@/kit/test/setup";
import { DbError } from "@/base/db-error";
import { queryClient } from "@/engine/query-client";

const engine = vi.hoisted(() => ({ db: {} as Record<string, ReturnType<typeof vi.fn>> }));
vi.mock("@/engine/client", () => ({ db: new Proxy({}, { get: (_, method: string) => engine.db[method] }) }));

const { PinList } = await import("./pin-list");

beforeEach(() => {
  queryClient.clear();
  engine.db = { staffPins: vi.fn(async () => [{ id: "m1", name: "Wanjiku", tillRole: "manager", active: true, updatedAt: "" }]) };
});

async function typedNewCashier() {
  render(
    <QueryClientProvider client={queryClient}>
      <PinList local canSave />
    </QueryClientProvider>,
  );
  const user = userEvent.setup();
  await user.click(await screen.findByRole("button", { name: "Add person" }));
  const dialog = await screen.findByRole("dialog", { name: "Add person" });
  await user.type(within(dialog).getByLabelText("Name"), "Otieno");
  await user.type(within(dialog).getByLabelText("PIN"), "135790");
  await user.type(within(dialog).getByLabelText("Your manager PIN"), "246811");
  await user.click(within(dialog).getByRole("button", { name: "Save" }));
  return dialog;
}

it.each([
  ["a wrong manager PIN at its field, marked", new DbError("That PIN is wrong.", "PIN_WRONG"), true],
  ["any other refusal below the form, the PIN field unmarked", new DbError("Names at the till are unique.", "INVALID_INPUT"), false],
])("shows %s", async (_, refusal, atPin) => {
  engine.db.saveStaffPin = vi.fn().mockRejectedValue(refusal);
  const dialog = await typedNewCashier();
  const said = await within(dialog).findByText(refusal.message);
  const pin = within(dialog).getByLabelText("Your manager PIN");
  if (atPin) {
    expect(pin).toHaveAttribute("aria-invalid", "true");
    expect(pin).toHaveAccessibleDescription(refusal.message);
  } else {
    expect(pin).not.toHaveAttribute("aria-invalid");
    expect(said.closest("[data-slot=field]")).toBeNull();
  }
  expect(pin).toHaveValue("");
});
