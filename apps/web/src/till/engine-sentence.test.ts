import { describe, expect, it } from "vitest";
import { DbError } from "@/base/db-error";
import { checkoutSentence, SIGNED_OFF_AT_TILL } from "./engine-sentence";

describe("a refused checkout at the till", () => {
  it("says who can reopen a signed-off bank match, and keeps every other sentence", () => {
    expect(checkoutSentence(new DbError("This changes a signed-off bank match. Reopen it first", "RECORD_KEPT"))).toBe(SIGNED_OFF_AT_TILL);
    expect(checkoutSentence(new DbError("This changes a signed-off bank match. Reopen it first.", "RECORD_KEPT"))).toBe(SIGNED_OFF_AT_TILL);
    expect(checkoutSentence(new DbError("Not enough in stock", "INVALID_INPUT"))).toBe("Not enough in stock.");
  });
});
