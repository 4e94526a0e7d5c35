import { describe, expect, it } from "vitest";
import { pagedCountLabel, showMoreLabel } from "./paged";

describe("the count and the next page", () => {
  it.each([
    [100, 250, "100 of 250", "Show more (150 left)"],
    [1_000, 12_345, "1,000 of 12,345", "Show more (11,345 left)"],
    [250, 250, "250 entries", null],
    [1, 1, "1 entry", null],
    [0, 0, "0 entries", null],
  ])("%i loaded of %i", (loaded, total, count, more) => {
    expect(pagedCountLabel(loaded, total, "en-KE")).toBe(count);
    expect(showMoreLabel(loaded, total, "en-KE")).toBe(more);
  });
});
