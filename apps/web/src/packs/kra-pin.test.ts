// The KRA PIN as people type it: spaces and lower case forgiven, the shape checked.
import { describe, expect, it } from "vitest";
import { pinProblem } from "./kra-pin";

describe("a KRA PIN", () => {
  it.each([
    ["", null],
    ["p051234567x", null],
    [" P051 234 567X ", null],
    ["A123456789B", null],
    ["X051234567X", "PIN looks wrong (format P051234567X)"],
    ["P05123456X", "PIN looks wrong (format P051234567X)"],
  ])("the PIN %j", (pin, problem) => {
    expect(pinProblem(pin)).toBe(problem);
  });
});
