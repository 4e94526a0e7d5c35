import { describe, expect, it } from "vitest";
import { normalisePhone } from "./phone";

describe("M-PESA number", () => {
  it.each([
    ["+254 712 345 678", "254712345678"],
    ["0712345678", "254712345678"],
    ["712345678", "254712345678"],
    ["(0712) 345-678", "254712345678"],
    ["254110345678", "254110345678"],
    ["+254 212 345 678", null],
    ["0212345678", null],
    ["71234567", null],
    ["7123456789", null],
    ["", null],
  ])("%j → %j", (typed, sent) => {
    expect(normalisePhone(typed)).toBe(sent);
  });
});
