import { render } from "@testing-library/react";
import { unsavedForms, useUnsavedForm } from "./unsaved-forms";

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
