// Switching on from a row: a sole owner's first try is answered NOTE_REQUIRED, the
// dialog asks for the note, and the same call goes again with it.
import { fireEvent, render, waitFor } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { DbError } from "@/base/db-error";
import type { ExtSummary } from "@/ext-common/summary";
import "@/kit/test/setup";

const calls = vi.hoisted(() => ({ sent: [] as unknown[][], toasts: [] as string[] }));
vi.mock("@/engine/client", async (original) => ({
  ...(await original<object>()),
  db: {
    extSetEnabled: async (...args: unknown[]) => {
      calls.sent.push(args);
      if (args[2] === null) throw new DbError("Add a note to approve your own request.", "NOTE_REQUIRED");
      return { id: "x.fleet", name: "Fleet", enabled: args[2] === "Checked it", activation: null };
    },
  },
}));
vi.mock("@/notify/notify", () => ({ toast: { success: (text: string) => calls.toasts.push(text), error: (text: string) => calls.toasts.push(`error: ${text}`) } }));
const { useSwitchOn } = await import("./switch-on");

const fleet = { id: "x.fleet", name: "Fleet" } as ExtSummary;

function Row() {
  const { switchOn, dialog } = useSwitchOn();
  return (
    <>
      <button onClick={() => void switchOn(fleet)}>On</button>
      {dialog}
    </>
  );
}

describe("switching on as the only one who can give the OK", () => {
  it.each([
    ["Checked it", "Fleet switched on"],
    ["Someone else decides", "Sent for a second person's OK"],
  ])("asks for a note, then sends %j and tells %j", async (note, told) => {
    calls.sent.length = 0;
    calls.toasts.length = 0;
    const view = render(<Row />);
    fireEvent.click(view.getByRole("button", { name: "On" }));
    await view.findByText("You're the only one who can give the OK. Add a note.");
    fireEvent.change(view.getByLabelText("Note for the record"), { target: { value: note } });
    fireEvent.click(view.getByRole("button", { name: "Switch on" }));
    await waitFor(() => expect(calls.toasts).toEqual([told]));
    expect(calls.sent).toEqual([
      ["x.fleet", true, null],
      ["x.fleet", true, note],
    ]);
    view.unmount();
  });
});
