import { configure, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { DbError } from "@/base/db-error";
import { fieldMoney } from "@/kit";
// The dialog primitives ask the page for CSS support and its width.
import "@/kit/test/setup";

configure({ asyncUtilTimeout: 5_000 });
vi.setConfig({ testTimeout: 30_000 });
vi.mock("@/wasm/core", () => import("@/kit/test/fake-core"));

const { SpreadDialog } = await import("./spread-dialog");

function open(approved: boolean, onSpread = vi.fn(async () => {})) {
  const onClose = vi.fn();
  render(<SpreadDialog accountName="Rent" total={1_200_000} approved={approved} money={fieldMoney("KES")} onSpread={onSpread} onClose={onClose} />);
  return { onSpread, onClose };
}

describe("spreading a year", () => {
  it("starts from the row's total and sends the typed amount, the pattern and no note for a draft", async () => {
    const { onSpread, onClose } = open(false);
    const amount = screen.getByLabelText("Amount for the year");
    expect((amount as HTMLInputElement).value).toBe("12,000.00");
    await userEvent.clear(amount);
    await userEvent.type(amount, "\u22121,000");
    await userEvent.click(screen.getByRole("radio", { name: "Like last year" }));
    expect(screen.queryByLabelText("Note")).toBeNull();
    await userEvent.click(screen.getByRole("button", { name: "Spread" }));
    await waitFor(() => expect(onClose).toHaveBeenCalled());
    expect(onSpread).toHaveBeenCalledWith({ annual: -100_000, seasonal: true, note: null });
  });

  it("asks an approved revision for a note, refuses an unreadable amount, and keeps the dialog on an engine refusal", async () => {
    const refuse = vi.fn(async () => {
      throw new DbError("This account is archived", "INVALID_INPUT");
    });
    const { onClose } = open(true, refuse);
    const amount = screen.getByLabelText("Amount for the year");
    await userEvent.clear(amount);
    await userEvent.type(amount, "lots");
    await userEvent.click(screen.getByRole("button", { name: "Spread" }));
    await screen.findByText("Enter an amount like 1,500 or -1,500.50.");
    await screen.findByText("Add a short note.");
    expect(refuse).not.toHaveBeenCalled();

    await userEvent.clear(amount);
    await userEvent.type(amount, "6000");
    await userEvent.type(screen.getByLabelText("Note"), "  New lease  ");
    await userEvent.click(screen.getByRole("button", { name: "Spread" }));
    await screen.findByText("This account is archived.");
    expect(refuse).toHaveBeenCalledWith({ annual: 600_000, seasonal: false, note: "New lease" });
    expect(onClose).not.toHaveBeenCalled();
  });
});
