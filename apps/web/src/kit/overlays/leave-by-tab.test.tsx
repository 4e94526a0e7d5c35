// Every kind of floating thing the kit has, left by Tab: focus goes on to the next field at
// once, Shift+Tab and Escape go back to the trigger, and nothing is left asking for a frame
// that would later move focus from another input while it is typed into.
import { act, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState, type ReactNode } from "react";
import { DatePicker, DateRangePicker } from "../pickers/date-picker";
import { Select } from "../pickers/select";
import { setWindowWidth } from "../test/setup";
import { Button } from "../ui/button";
import { DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuTrigger, Popover, PopoverContent, PopoverTrigger } from "./menu";

vi.mock("@/wasm/core", () => import("../test/fake-core"));

beforeEach(() => setWindowWidth(1280));

function PlainSelect() {
  const [value, setValue] = useState("cash");
  return (
    <Select
      aria-label="Paid from"
      value={value}
      onValueChange={setValue}
      items={[
        { value: "cash", label: "Cash" },
        { value: "bank", label: "Bank" },
      ]}
    />
  );
}

function Day() {
  const [value, setValue] = useState("2026-03-05");
  return <DatePicker aria-label="Paid from" value={value} onValueChange={(day) => setValue(day ?? "")} />;
}

function Days() {
  const [value, setValue] = useState<{ from: string | null; to: string | null }>({ from: "2026-03-05", to: null });
  return <DateRangePicker aria-label="Paid from" value={value} onValueChange={setValue} />;
}

function Menu() {
  return (
    <DropdownMenu>
      <DropdownMenuTrigger>
        <Button>Paid from</Button>
      </DropdownMenuTrigger>
      <DropdownMenuContent aria-label="Accounts">
        <DropdownMenuItem>Cash</DropdownMenuItem>
        <DropdownMenuItem>Bank</DropdownMenuItem>
      </DropdownMenuContent>
    </DropdownMenu>
  );
}

function Panel() {
  return (
    <Popover>
      <PopoverTrigger>
        <Button>Paid from</Button>
      </PopoverTrigger>
      <PopoverContent aria-label="Account">
        <input aria-label="Account name" />
        <button type="button">Use it</button>
      </PopoverContent>
    </Popover>
  );
}

const KINDS: [string, () => ReactNode][] = [
  ["a select", PlainSelect],
  ["a date picker", Day],
  ["a date-range picker", Days],
  ["a menu", Menu],
  ["a popover", Panel],
];

const trigger = () => screen.queryByRole("combobox", { name: "Paid from" }) ?? screen.getByRole("button", { name: "Paid from" });
const floating = () => document.querySelector("[data-dialog], [role='listbox'], [role='menu']");

async function open(user: ReturnType<typeof userEvent.setup>) {
  await user.click(trigger());
  await waitFor(() => expect(floating()).toContainElement(document.activeElement as HTMLElement));
  // The calendar's code loads on first use.
  await waitFor(() => expect(floating()!.querySelector("button, input, [role='option'], [role='menuitem']")).not.toBeNull());
}

// A list is one stop for Tab; a panel of fields keeps Tab among them up to its last one.
async function tabToEdge(user: ReturnType<typeof userEvent.setup>, back: boolean) {
  const panel = floating()!;
  if (panel.matches("[role='listbox'], [role='menu']")) return;
  const inside = [...panel.querySelectorAll<HTMLElement>("button, input, select")].filter((element) => element.tabIndex >= 0 && !element.matches(":disabled"));
  const edge = back ? inside[0] : inside.at(-1);
  for (let step = 0; step < inside.length && document.activeElement !== edge; step++) {
    await user.tab({ shift: back });
    expect(panel).toContainElement(document.activeElement as HTMLElement);
  }
  expect(edge).toHaveFocus();
}

describe.each(KINDS)("%s", (_, Thing) => {
  it("left by Tab at the end of the page leaves nothing that takes focus from another input while it is typed into", async () => {
    const user = userEvent.setup();
    const frames: FrameRequestCallback[] = [];
    const left = render(<Thing />);
    await open(user);
    await tabToEdge(user, false);
    const holdFrames = vi.spyOn(window, "requestAnimationFrame").mockImplementation((frame) => frames.push(frame));
    await user.tab();
    left.unmount();
    holdFrames.mockRestore();

    render(
      <>
        <input aria-label="Payee" />
        <input aria-label="Amount" />
      </>,
    );
    const input = screen.getByRole("textbox", { name: "Payee" });
    input.focus();
    await user.keyboard("k");
    act(() => frames.splice(0).forEach((frame) => frame(performance.now())));
    await user.keyboard("plc");
    expect(input).toHaveFocus();
    expect(input).toHaveValue("kplc");
  });

  it("goes on to the next field on Tab, and back to the trigger on Shift+Tab and on Escape", async () => {
    const user = userEvent.setup();
    render(
      <>
        <Thing />
        <input aria-label="Amount" />
      </>,
    );
    await open(user);
    await tabToEdge(user, false);
    await user.tab();
    expect(screen.getByRole("textbox", { name: "Amount" })).toHaveFocus();
    await waitFor(() => expect(floating()).toBeNull());

    await open(user);
    await tabToEdge(user, true);
    await user.tab({ shift: true });
    expect(trigger()).toHaveFocus();
    await waitFor(() => expect(floating()).toBeNull());

    await open(user);
    await user.keyboard("{Escape}");
    await waitFor(() => expect(floating()).toBeNull());
    expect(trigger()).toHaveFocus();
  });
});
