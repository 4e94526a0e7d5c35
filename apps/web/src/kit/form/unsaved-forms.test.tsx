import { render } from "@testing-library/react";
import { firstUnsavedForm, unsavedAsksOnClosing, unsavedForms, useUnsavedForm } from "./unsaved-forms";

function Form({ name, dirty }: { name: string; dirty: boolean }) {
  useUnsavedForm(name, dirty);
  return null;
}

describe("unsaved forms", () => {
  it("counts a form while it has changes and is on screen, each name once", () => {
    const first = render(<Form name="Record money in" dirty={false} />);
    expect(unsavedForms()).toEqual([]);
    first.rerender(<Form name="Record money in" dirty />);
    const second = render(<Form name="Record money in" dirty />);
    const third = render(<Form name="New invoice" dirty />);
    expect(unsavedForms()).toEqual(["Record money in", "New invoice"]);
    first.unmount();
    second.rerender(<Form name="Record money in" dirty={false} />);
    expect(unsavedForms()).toEqual(["New invoice"]);
    third.unmount();
    expect(unsavedForms()).toEqual([]);
  });
});

describe("the leave question's reading of them", () => {
  function Screen({ dirty, body }: { dirty: boolean; body?: string }) {
    const release = useUnsavedForm("", dirty, body === undefined ? {} : { body, onClosingWindow: true });
    return (
      <button type="button" onClick={release}>
        Saved
      </button>
    );
  }

  it("counts a form without a name, says its own words, and lets a released one go at once", () => {
    const screen = render(<Screen dirty body="The budget's changes are lost." />);
    expect(unsavedForms()).toEqual([]);
    expect(firstUnsavedForm()).toEqual({ name: "", body: "The budget's changes are lost.", onClosingWindow: true });
    expect(unsavedAsksOnClosing()).toBe(true);
    screen.getByRole("button", { name: "Saved" }).click();
    expect(firstUnsavedForm()).toBeNull();
    screen.rerender(<Screen dirty body="The budget's changes are lost." />);
    expect(firstUnsavedForm()).toBeNull();
    screen.unmount();
    expect(unsavedAsksOnClosing()).toBe(false);
  });
});
