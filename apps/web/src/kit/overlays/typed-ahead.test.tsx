// A box opened by a key and loaded on first use takes every key typed after that key, however
// long its input takes to get focus, and the page gets none of them.
import { act, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { lazy, Suspense, useEffect, useState } from "react";
import { useTypedAhead } from "./typed-ahead";

function LateBox({ take }: { take: () => string }) {
  const [text, setText] = useState("");
  return (
    <input
      aria-label="Search"
      autoFocus
      value={text}
      onChange={(event) => setText(event.target.value)}
      onFocus={() => {
        const ahead = take();
        if (ahead !== "") setText((now) => now + ahead);
      }}
    />
  );
}

function Page({ loaded }: { loaded: Promise<{ default: typeof LateBox }> }) {
  const [Box] = useState(() => lazy(() => loaded));
  const [open, setOpen] = useState(false);
  const typedAhead = useTypedAhead();
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (!(event.ctrlKey && event.key === "k")) return;
      event.preventDefault();
      if (open) typedAhead.stop();
      else typedAhead.start();
      setOpen(!open);
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [open, typedAhead]);
  return (
    <>
      <input aria-label="On the page" />
      <Suspense fallback={null}>{open && <Box take={typedAhead.take} />}</Suspense>
    </>
  );
}

describe("keys typed while a box opened by a key loads", () => {
  it.each([
    ["payroll may", "payroll may"],
    ["payrk{Backspace}oll", "payroll"],
  ])("typing %s leaves %s in its input, none on the page", async (keys, expected) => {
    const user = userEvent.setup();
    let load!: () => void;
    const loaded = new Promise<{ default: typeof LateBox }>((resolve) => (load = () => resolve({ default: LateBox })));
    render(<Page loaded={loaded} />);
    const onPage = screen.getByRole("textbox", { name: "On the page" });
    onPage.focus();
    await user.keyboard(`{Control>}k{/Control}${keys}`);
    await act(async () => load());
    const input = await screen.findByRole("textbox", { name: "Search" });
    expect(input).toHaveFocus();
    await user.keyboard(" 2026");
    expect(input).toHaveValue(`${expected} 2026`);
    expect(onPage).toHaveValue("");
  });

  it("drops what was typed and lets keys reach the page again once the box closed before its input took focus", async () => {
    const user = userEvent.setup();
    render(<Page loaded={new Promise(() => {})} />);
    const onPage = screen.getByRole("textbox", { name: "On the page" });
    onPage.focus();
    await user.keyboard("{Control>}k{/Control}pay{Control>}k{/Control}rent");
    expect(onPage).toHaveValue("rent");
  });
});
