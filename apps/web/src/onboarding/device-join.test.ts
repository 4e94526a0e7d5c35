import { describe, expect, it } from "vitest";
import { pairCodeOf } from "./device-join";

describe("the pairing code of an address fragment", () => {
  it.each([
    ["#pair=ABCD-1234", "ABCD-1234"],
    ["pair=ABCD-1234", "ABCD-1234"],
    ["#pair=AB%20CD", "AB CD"],
    ["#pair=", null],
    ["#pair=%E0%A4%A", null],
    ["#abc", null],
    ["", null],
  ])("reads %j as %j", (fragment, code) => {
    expect(pairCodeOf(fragment)).toBe(code);
  });
});
