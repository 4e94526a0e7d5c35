import { describe, expect, it, vi } from "vitest";
import { fireEvent, render, screen } from "@testing-library/react";
import type { StepView } from "./get-started";
import { GetStartedCard } from "./cards";

// Each step its own id, as the card keys its rows by id.
const OPEN_IDS = ["team", "etims", "employees", "customers", "items", "suppliers", "statement"] as const;
const steps = (open: number, done = 1): StepView[] => [
  ...Array.from({ length: done }, (_, at) => ({ id: "sale" as const, label: `Done ${at}`, action: "Record", done: true })),
  ...OPEN_IDS.slice(0, open).map((id, at) => ({ id, label: `Step ${at}`, action: "Protect", done: false })),
];

describe("Get started card", () => {
  it.each([
    [7, false, 5, "Show all 7"],
    [3, false, 3, null],
    [3, true, 1, "Show all steps"],
  ])("with %i open steps (rail form %s) lists %i, then %s", (open, compact, listed, more) => {
    render(<GetStartedCard steps={steps(open)} onRun={() => {}} compact={compact} />);
    expect(screen.getByText(`1 of ${open + 1} done`)).toBeInTheDocument();
    expect(screen.getAllByText(/^Step /)).toHaveLength(listed);
    if (more) {
      fireEvent.click(screen.getByRole("button", { name: more }));
      expect(screen.getAllByText(/^Step /)).toHaveLength(open);
    } else {
      expect(screen.queryByRole("button", { name: /Show all/ })).toBeNull();
    }
  });

  it("runs the chosen step", () => {
    const run = vi.fn();
    render(<GetStartedCard steps={steps(2)} onRun={run} />);
    fireEvent.click(screen.getAllByRole("button", { name: "Protect" })[1]!);
    expect(run).toHaveBeenCalledWith(expect.objectContaining({ label: "Step 1" }));
  });
});
