// The manager's PIN retry over a scripted till call: what the dialog shows and what the action gets back.
import { act, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import "@/kit/test/setup";
import { DbError } from "@/base/db-error";
import type { PinProof } from "../sale/cart";
import type { StaffPin } from "../till-queries";
import { useManagerPin, type ManagerPin } from "./manager-pin";

const person = (id: string, name: string, tillRole: "cashier" | "manager", active = true): StaffPin => ({ id, name, tillRole, active, updatedAt: "" });
const NEEDED = new DbError("A manager's PIN is needed for this.", "MANAGER_PIN_REQUIRED");

function mount(staff: StaffPin[]) {
  let hook: ManagerPin | null = null;
  function Probe() {
    hook = useManagerPin(staff);
    return <>{hook.element}</>;
  }
  render(<Probe />);
  return () => hook!;
}

describe("the manager's PIN retry", () => {
  it("asks the only manager by name, keeps the dialog open on a wrong PIN at its field, and answers the repeated call's result", async () => {
    const hook = mount([person("c1", "Otieno", "cashier"), person("m1", "Wanjiku", "manager"), person("m2", "Retired", "manager", false)]);
    const calls: (PinProof | undefined)[] = [];
    const call = vi.fn(async (manager?: PinProof) => {
      calls.push(manager);
      if (!manager) throw NEEDED;
      if (manager.pin !== "246810") throw new DbError("That PIN is wrong.", "PIN_WRONG");
      return "recorded";
    });
    let result: Promise<string | undefined> = Promise.resolve(undefined);
    await act(async () => {
      result = hook().withManager(call);
    });
    const pin = await screen.findByLabelText("Wanjiku's PIN");
    const approve = screen.getByRole("button", { name: "Approve" });
    await userEvent.type(pin, "24681");
    expect(approve).toBeDisabled();
    await userEvent.type(pin, "1");
    await userEvent.click(approve);
    await screen.findByText("That PIN is wrong.");
    expect(pin).toHaveValue("");
    // The refusal is the PIN field's: marked, and read out with it.
    expect(pin).toHaveAttribute("aria-invalid", "true");
    expect(pin).toHaveAccessibleDescription("That PIN is wrong.");
    await userEvent.type(pin, "246810");
    await userEvent.click(screen.getByRole("button", { name: "Approve" }));
    await expect(result).resolves.toBe("recorded");
    expect(calls).toEqual([undefined, { staffId: "m1", pin: "246811" }, { staffId: "m1", pin: "246810" }]);
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(hook().lastProof()).toEqual({ staffId: "m1", pin: "246810" });
  });

  it("ends quietly when cancelled, and passes on every failure that is not about the PIN", async () => {
    const hook = mount([person("m1", "Wanjiku", "manager")]);
    let cancelled: Promise<unknown> = Promise.resolve();
    await act(async () => {
      cancelled = hook().withManager(() => Promise.reject(NEEDED));
    });
    await userEvent.click(await screen.findByRole("button", { name: "Cancel" }));
    await expect(cancelled).resolves.toBeUndefined();
    expect(screen.queryByRole("dialog")).toBeNull();

    const oversold = new DbError("This sale oversells stock.", "STOCK_CONFIRMATION_REQUIRED");
    let failed: Promise<unknown> = Promise.resolve();
    await act(async () => {
      failed = hook().withManager((manager) => Promise.reject(manager ? oversold : NEEDED));
      failed.catch(() => undefined);
    });
    await userEvent.type(await screen.findByLabelText("Wanjiku's PIN"), "246810");
    await userEvent.click(screen.getByRole("button", { name: "Approve" }));
    await expect(failed).rejects.toBe(oversold);
    expect(screen.queryByRole("dialog")).toBeNull();
    // The approval stands for the repeat the caller makes after its question.
    expect(hook().lastProof()).toEqual({ staffId: "m1", pin: "246810" });

    await expect(hook().withManager(() => Promise.reject(new DbError("Till session not found", "INVALID_INPUT")))).rejects.toThrow("Till session not found");
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("lets the person at the till choose among several managers", async () => {
    const hook = mount([person("m1", "Wanjiku", "manager"), person("m2", "Kamau", "manager")]);
    await act(async () => {
      void hook().withManager(() => Promise.reject(NEEDED));
    });
    expect(await screen.findByText("Manager")).toBeInTheDocument();
    expect(screen.getByLabelText("PIN")).toBeInTheDocument();
  });
});
