import { describe, expect, it } from "vitest";
import { stableId } from "./stable-id";

describe("stable ids", () => {
  // The engine's ids of the same texts.
  it.each([
    ["exit-task|x-e1|login_read_only", "1956b955928e1f178da40e868ad0a6dc"],
    ["", "027ae52ecfc796215593990d4b41437c"],
    ["é😀", "c354ce6e7df39a25d38be6efd2e9d8b6"],
  ])("%j", (text, id) => {
    expect(stableId(text)).toBe(id);
  });
});
