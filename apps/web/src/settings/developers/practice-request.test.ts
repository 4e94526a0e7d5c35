// A practice book's request key outlives a failed make, so the retry cannot
// make a second book, and goes once the book exists.
import { beforeEach, describe, expect, it, vi } from "vitest";
import { practiceRequestStorageKey, underPracticeRequestKey } from "./practice-request";

describe("the practice book request key", () => {
  beforeEach(() => localStorage.clear());

  it("is kept through failures, sent again on the retry, and dropped once the book exists", async () => {
    const newKey = vi.fn(() => "key-1");
    const sent: string[] = [];
    const lost = new TypeError("Failed to fetch");
    await expect(underPracticeRequestKey("org_a", async (key) => (sent.push(key), Promise.reject(lost)), newKey)).rejects.toBe(lost);
    expect(localStorage.getItem("tavoro.practice.org_a")).toBe("key-1");
    await expect(underPracticeRequestKey("org_a", async (key) => (sent.push(key), "book"), () => "key-2")).resolves.toBe("book");
    expect(sent).toEqual(["key-1", "key-1"]);
    expect(localStorage.getItem(practiceRequestStorageKey("org_a"))).toBeNull();
  });

  it("is one per organisation", async () => {
    localStorage.setItem("tavoro.practice.org_a", "kept-a");
    const sent: string[] = [];
    await underPracticeRequestKey("org_b", async (key) => void sent.push(key), () => "new-b");
    await underPracticeRequestKey("org_a", async (key) => void sent.push(key), () => "new-a");
    expect(sent).toEqual(["new-b", "kept-a"]);
  });
});
