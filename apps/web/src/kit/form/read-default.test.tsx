import { act, renderHook } from "@testing-library/react";
import { useReadDefault } from "./read-default";

type Step = { read: string | null } | { set: string } | "enter" | "release";

// Each case: the reads answering and the person's settings in order, and what the field shows after each.
const cases: { name: string; steps: Step[]; shows: string[] }[] = [
  { name: "the read answers after the field drew", steps: [{ read: null }, { read: "cash" }], shows: ["", "cash"] },
  { name: "the read answers again with another first value", steps: [{ read: "cash" }, { read: "bank" }], shows: ["cash", "bank"] },
  { name: "the person chose before the read answered", steps: [{ read: null }, { set: "mpesa" }, { read: "cash" }], shows: ["", "mpesa", "mpesa"] },
  { name: "the person emptied the field the read had filled", steps: [{ read: "cash" }, { set: "" }, { read: "bank" }], shows: ["cash", "", ""] },
  { name: "the person entered the field before the read answered", steps: [{ read: null }, "enter", { read: "cash" }], shows: ["", "", ""] },
  { name: "the person entered the field after the read answered", steps: [{ read: "cash" }, "enter", { read: "bank" }], shows: ["cash", "cash", "cash"] },
  { name: "the field was let go after a save", steps: [{ read: "cash" }, { set: "bank" }, "release", { read: "mpesa" }], shows: ["cash", "bank", "cash", "mpesa"] },
];

describe.each(cases)("$name", ({ steps, shows }) => {
  it("shows the person's value once set, else the read's", () => {
    let read: string | null = null;
    const field = renderHook(() => useReadDefault(read, ""));
    steps.forEach((step, index) => {
      if (step === "enter") {
        act(() => field.result.current[2]());
      } else if (step === "release") {
        act(() => field.result.current[3]());
      } else if ("read" in step) {
        read = step.read;
        field.rerender();
      } else {
        act(() => field.result.current[1](step.set));
      }
      expect(field.result.current[0]).toBe(shows[index]);
    });
  });
});
