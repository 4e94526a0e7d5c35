import { fireEvent, render, screen, waitFor } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { toast } from "@/notify/notify";
import "@/kit/test/setup";
import { JoinDeviceDialog } from "./join-device-dialog";

vi.mock("@/notify/notify", () => ({ toast: { info: vi.fn() } }));

describe("joining from another device in the wizard", () => {
  it("joins with the code from the link, says the books are coming, and is done when they are here", async () => {
    let arrive: (here: boolean) => void = () => {};
    const join = vi.fn((_text: string, joined: () => void) => {
      joined();
      return new Promise<boolean>((resolve) => (arrive = resolve));
    });
    const done = vi.fn();
    render(<JoinDeviceDialog join={join} initialCode="ABCD-1234" onClose={() => {}} onDone={done} />);
    expect(screen.getByLabelText("Code or recovery key")).toHaveValue("ABCD-1234");
    fireEvent.click(screen.getByRole("button", { name: "Join" }));
    await screen.findByText("Getting your books…");
    expect(join).toHaveBeenCalledWith("ABCD-1234", expect.any(Function));
    arrive(false);
    await waitFor(() => expect(done).toHaveBeenCalled());
    expect(toast.info).toHaveBeenCalledWith("Your books are still arriving. They'll keep coming in the background.");
  });

  it("shows a refusal and lets the code be typed again", async () => {
    const join = vi.fn().mockRejectedValueOnce(new Error("That isn't a code from Tavoro. Check it and try again.")).mockResolvedValueOnce(true);
    const done = vi.fn();
    render(<JoinDeviceDialog join={join} initialCode="" onClose={() => {}} onDone={done} />);
    expect(screen.getByRole("button", { name: "Join" })).toBeDisabled();
    fireEvent.change(screen.getByLabelText("Code or recovery key"), { target: { value: "not a code" } });
    fireEvent.click(screen.getByRole("button", { name: "Join" }));
    await screen.findByText("That isn't a code from Tavoro. Check it and try again.");
    expect(done).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole("button", { name: "Join" }));
    await waitFor(() => expect(done).toHaveBeenCalled());
  });
});
