// Pickers: accent-blind search, the drawer's search box threshold, keyboard choice in the
// inline picker, the date picker's limits and the reporting period presets.
import { act, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { setWindowWidth } from "../test/setup";
import { ComboboxPicker } from "./combobox-picker";
import { DatePicker } from "./date-picker";
import { latestPickableDay, periodPresetLabel, periodRange } from "./period";
import { PeriodPicker } from "./period-picker";
import { optionMatches, type PickerOption } from "./search";

vi.mock("@/wasm/core", () => import("../test/fake-core"));

beforeEach(() => setWindowWidth(1280));

const categories: PickerOption[] = [
  { value: "cafe", label: "Café & meals" },
  { value: "power", label: "Electricity", keywords: ["kplc", "power", "tokens"] },
  { value: "rent", label: "Rent", description: "Shop and office" },
];

describe("search matching", () => {
  it.each([
    ["cafe", "cafe"],
    ["CAFÉ", "cafe"],
    ["kplc power", "power"],
    ["office shop", "rent"],
  ])("%s finds %s", (query, value) => {
    expect(categories.filter((option) => optionMatches(option, query)).map((option) => option.value)).toEqual([value]);
  });

  it("matches everything on an empty query and needs every word", () => {
    expect(categories.every((option) => optionMatches(option, "  "))).toBe(true);
    expect(optionMatches(categories[1]!, "kplc water")).toBe(false);
  });
});

function Picker({ options, mode, onBlur }: { options: PickerOption[]; mode: "drawer" | "inline"; onBlur?: () => void }) {
  const [value, setValue] = useState<string | null>(null);
  return (
    <>
      <ComboboxPicker
        aria-label="Category"
        options={options}
        value={value}
        onValueChange={setValue}
        onBlur={onBlur}
        mode={mode}
        title="Category"
        searchPlaceholder="Search categories"
      />
      <output>{value ?? "none"}</output>
    </>
  );
}

const numbered = (n: number) => Array.from({ length: n }, (_, i) => ({ value: `o${i}`, label: `Option ${i}` }));

describe("ComboboxPicker", () => {
  it.each([
    [7, false],
    [8, true],
  ])("in drawer mode with %i options shows a search box: %s", async (count, searchable) => {
    const user = userEvent.setup();
    render(<Picker options={numbered(count)} mode="drawer" />);
    expect(screen.getByRole("button", { name: "Category" })).not.toHaveAttribute("mode");
    await user.click(screen.getByRole("button", { name: "Category" }));
    const drawer = await screen.findByRole("dialog", { name: "Category" });
    expect(within(drawer).queryByRole("searchbox") !== null).toBe(searchable);
    await user.click(within(drawer).getByRole("option", { name: "Option 3" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(screen.getByRole("status")).toHaveTextContent("o3");
  });

  it("chooses by keyboard inline: typing filters and Enter takes the first match", async () => {
    const user = userEvent.setup();
    render(<Picker options={categories} mode="inline" />);
    const input = screen.getByRole("combobox", { name: "Category" });
    // What only the drawer uses stays off the input.
    for (const attribute of ["title", "mode", "searchplaceholder"]) expect(input).not.toHaveAttribute(attribute);
    await user.click(input);
    await user.type(input, "kplc");
    expect(await screen.findByRole("option", { name: "Electricity" })).toBeInTheDocument();
    expect(screen.queryByRole("option", { name: /Rent/ })).toBeNull();
    await user.keyboard("{Enter}");
    expect(screen.getByRole("status")).toHaveTextContent("power");
    expect(input).toHaveValue("Electricity");

    await user.clear(input);
    await user.type(input, "zzz");
    expect(await screen.findByText("Nothing matches.")).toBeInTheDocument();
    await user.clear(input);
    await user.tab();
    expect(screen.getByRole("status")).toHaveTextContent("none");
  });

  it("keeps what is typed into it closed, as when tabbed to, and shows every option when opened again", async () => {
    const user = userEvent.setup();
    render(<Picker options={categories} mode="inline" />);
    const input = screen.getByRole("combobox", { name: "Category" });
    input.focus();
    await user.keyboard("kplc");
    expect(input).toHaveValue("kplc");
    expect(await screen.findByRole("option", { name: "Electricity" })).toBeInTheDocument();
    expect(screen.queryByRole("option", { name: /Rent/ })).toBeNull();
    await user.keyboard("{Escape}");
    await waitFor(() => expect(screen.queryByRole("listbox")).toBeNull());
    await user.click(input);
    expect(await screen.findByRole("option", { name: /Rent/ })).toBeInTheDocument();
    expect(input).toHaveValue("");
  });
});

describe("typing into the inline picker", () => {
  type User = ReturnType<typeof userEvent.setup>;
  // Each key of "rent" changes what the list shows, and at "re" which option is first; a
  // letter taken back is an edit of the input's own.
  it.each([
    ["tabbed to", async (_user: User, input: HTMLElement) => input.focus()],
    ["clicked, its list open", async (user: User, input: HTMLElement) => user.click(input)],
    [
      "opened and closed before",
      async (user: User, input: HTMLElement) => {
        await user.click(input);
        await user.keyboard("x{Escape}");
        await waitFor(() => expect(screen.queryByRole("listbox")).toBeNull());
      },
    ],
  ])("keeps focus in the input from the first key to the last, %s", async (_how, reach) => {
    const user = userEvent.setup();
    const onBlur = vi.fn();
    render(<Picker options={categories} mode="inline" onBlur={onBlur} />);
    const input = screen.getByRole("combobox", { name: "Category" });
    await reach(user, input);
    // Whatever else takes focus keeps it until the next key, as when that key comes first
    // on a fast machine: the key must still reach the input.
    const elsewhere: string[] = [];
    const keepFocus = (event: FocusEvent) => {
      if (event.target === input) return;
      if (event.type === "focus") elsewhere.push((event.target as HTMLElement).textContent ?? "");
      event.stopImmediatePropagation();
    };
    for (const type of ["focus", "focusin"] as const) document.addEventListener(type, keepFocus, true);
    await user.keyboard("ren{Backspace}nt");
    for (const type of ["focus", "focusin"] as const) document.removeEventListener(type, keepFocus, true);
    expect(input).toHaveValue("rent");
    expect(elsewhere).toEqual([]);
    expect(onBlur).not.toHaveBeenCalled();
    expect(input).toHaveAttribute("aria-activedescendant", screen.getByRole("option", { name: /Rent/ }).id);
  });

  // The order in which a test lost its letters on a loaded machine: a drawer picker chose, then
  // an inline picker was typed into and left by Tab with its list open. The frames the latter
  // asks for are held and land after the next picker's first key, as they did there.
  it("keeps every letter when what was opened and left before asks for its frames between the keys", async () => {
    const user = userEvent.setup();
    const before = render(<Picker options={numbered(8)} mode="drawer" />);
    await user.click(screen.getByRole("button", { name: "Category" }));
    await user.click(within(await screen.findByRole("dialog", { name: "Category" })).getByRole("option", { name: "Option 3" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    before.unmount();
    const frames: FrameRequestCallback[] = [];
    const holdFrames = vi.spyOn(window, "requestAnimationFrame").mockImplementation((frame) => frames.push(frame));
    const left = render(<Picker options={categories} mode="inline" />);
    const first = screen.getByRole("combobox", { name: "Category" });
    await user.click(first);
    await user.keyboard("kplc{Enter}");
    await user.clear(first);
    await user.tab();
    left.unmount();
    holdFrames.mockRestore();

    render(<Picker options={categories} mode="inline" />);
    const input = screen.getByRole("combobox", { name: "Category" });
    const focused: string[] = [];
    const noteFocus = (event: FocusEvent) => {
      if (event.target !== input) focused.push((event.target as HTMLElement).className || (event.target as HTMLElement).tagName);
    };
    document.addEventListener("focusin", noteFocus, true);
    input.focus();
    await user.keyboard("k");
    act(() => frames.splice(0).forEach((frame) => frame(performance.now())));
    await user.keyboard("plc");
    document.removeEventListener("focusin", noteFocus, true);
    expect(focused).toEqual([]);
    expect(input).toHaveValue("kplc");
  });

  it("goes on to the next field on Tab from its open list", async () => {
    const user = userEvent.setup();
    render(
      <>
        <Picker options={categories} mode="inline" />
        <input aria-label="Amount" />
      </>,
    );
    await user.click(screen.getByRole("combobox", { name: "Category" }));
    await user.keyboard("re");
    await user.tab();
    expect(screen.getByRole("textbox", { name: "Amount" })).toHaveFocus();
    await waitFor(() => expect(screen.queryByRole("listbox")).toBeNull());
  });

  it.each([
    ["Tab", "{Tab}", "Amount"],
    ["Shift+Tab", "{Shift>}{Tab}{/Shift}", "Before"],
  ])("takes an option typed whole and left by %s", async (_how, keys, next) => {
    const user = userEvent.setup();
    render(
      <>
        <input aria-label="Before" />
        <Picker options={categories} mode="inline" />
        <input aria-label="Amount" />
      </>,
    );
    const input = screen.getByRole("combobox", { name: "Category" });
    await user.click(input);
    await user.keyboard("electricity");
    await user.keyboard(keys);
    expect(screen.getByRole("textbox", { name: next })).toHaveFocus();
    expect(screen.getByRole("status")).toHaveTextContent("power");
    expect(input).toHaveValue("Electricity");
  });

  it("scrolls to the option the arrow keys reach, and Enter takes it", async () => {
    const user = userEvent.setup();
    const scrolled = vi.spyOn(Element.prototype, "scrollIntoView");
    render(<Picker options={numbered(12)} mode="inline" />);
    const input = screen.getByRole("combobox", { name: "Category" });
    await user.click(input);
    await user.keyboard("{ArrowDown}".repeat(9));
    const reached = screen.getByRole("option", { name: "Option 8" });
    expect(input).toHaveAttribute("aria-activedescendant", reached.id);
    expect(scrolled.mock.contexts.at(-1)).toBe(reached);
    await user.keyboard("{Enter}");
    expect(screen.getByRole("status")).toHaveTextContent("o8");
    scrolled.mockRestore();
  });
});

describe("DatePicker", () => {
  it("disables days after max", async () => {
    const user = userEvent.setup();
    const onChange = vi.fn();
    render(<DatePicker aria-label="Date" value="2024-03-05" max="2024-03-05" onValueChange={onChange} />);
    await user.click(screen.getByRole("button", { name: "Date" }));
    const today = await screen.findByRole("button", { name: "5 March 2024" });
    expect(screen.getByRole("button", { name: "6 March 2024" })).toBeDisabled();
    expect(today).toBeEnabled();
    await user.click(screen.getByRole("button", { name: "4 March 2024" }));
    expect(onChange).toHaveBeenCalledWith("2024-03-04");
  });
});

describe("periods", () => {
  it.each([
    ["this-month", "2024-03-01", "2024-03-15"],
    ["last-month", "2024-02-01", "2024-02-29"],
    ["this-quarter", "2024-01-01", "2024-03-15"],
    ["this-year", "2024-01-01", "2024-03-15"],
    ["last-year", "2023-01-01", "2023-12-31"],
  ] as const)("%s runs %s to %s", (preset, from, to) => {
    expect(periodRange(preset, "2024-03-15")).toEqual({ from, to });
  });

  it("follows a fiscal year that starts in July", () => {
    expect(periodRange("this-year", "2024-03-15", "07-01")).toEqual({ from: "2023-07-01", to: "2024-03-15" });
    expect(periodRange("last-year", "2024-03-15", "07-01")).toEqual({ from: "2022-07-01", to: "2023-06-30" });
    expect(periodPresetLabel("last-year", "07-01")).toBe("Last financial year");
  });

  it.each([
    ["2026-05-29", "2026-05-31"],
    ["2024-02-10", "2024-02-29"],
    ["2026-12-31", "2026-12-31"],
  ])("on %s dates may be picked to the month's end, %s", (today, last) => {
    expect(latestPickableDay(today)).toBe(last);
  });

  it("recomputes a chosen preset for today", async () => {
    const user = userEvent.setup();
    const onChange = vi.fn();
    render(<PeriodPicker value={{ preset: "this-month", from: "2024-03-01", to: "2024-03-15" }} onChange={onChange} today="2024-03-15" />);
    const group = screen.getByRole("radiogroup", { name: "Period" });
    await user.click(within(group).getByRole("radio", { name: "Last month" }));
    expect(onChange).toHaveBeenCalledWith({ preset: "last-month", from: "2024-02-01", to: "2024-02-29" });
    act(() => within(group).getByRole("radio", { name: "Pick dates" }).click());
    expect(onChange).toHaveBeenLastCalledWith({ preset: "custom", from: "2024-03-01", to: "2024-03-15" });
  });
});
