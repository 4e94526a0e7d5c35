import { describe, expect, it } from "vitest";
import { counted } from "./counted";

describe("a count with its noun", () => {
  it.each([
    [0, "0 bills"],
    [1, "1 bill"],
    [2, "2 bills"],
    [1_200, "1,200 bills"],
  ])("%i reads %s", (count, text) => {
    expect(counted(count, "bill", "bills")).toBe(text);
  });
});
