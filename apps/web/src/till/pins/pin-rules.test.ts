import { pinComplete, pinEntry } from "./pin-rules";

describe("PIN entry", () => {
  it.each([
    ["12a34", "1234"],
    ["1234567", "123456"],
    [" 9 9 ", "99"],
    ["", ""],
  ])("%j is kept as %j", (typed, kept) => {
    expect(pinEntry(typed)).toBe(kept);
  });

  it.each([
    ["123", "cashier", false],
    ["1234", "cashier", true],
    ["123456", "cashier", true],
    ["12345", "manager", false],
    ["123456", "manager", true],
    ["1234567", "cashier", false],
    ["12a4", "cashier", false],
  ] as const)("%j for a %s is complete: %j", (pin, role, complete) => {
    expect(pinComplete(pin, role)).toBe(complete);
  });
});
