import { describe, expect, it } from "vitest";
import { developerAttentionText } from "./attention";

describe("Home's developers row", () => {
  it.each([
    [0, 0, null],
    [1, 0, "1 developer key is paused: the person who made it left"],
    [3, 0, "3 developer keys are paused: the person who made them left"],
    [0, 1, "1 link to your own software stopped sending"],
    [2, 4, "2 developer keys are paused: the person who made them left · 4 links to your own software stopped sending"],
  ])("%i paused keys and %i stopped endpoints → %j", (suspendedKeys, stoppedEndpoints, text) => {
    expect(developerAttentionText({ suspendedKeys, stoppedEndpoints })).toBe(text);
  });
});
