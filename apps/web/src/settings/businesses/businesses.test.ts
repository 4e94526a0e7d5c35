import { describe, expect, it } from "vitest";
import { DbError } from "@/base/db-error";
import type { BusinessRecord } from "@/device/businesses";
import { CloudApiError } from "@/online/errors";
import { provisionKey } from "@/onboarding/cloud-setup";
import { CloudCleanupError } from "@/engine/hosts/cloud-book";
import { cloudBooksOf, detailLine, moveOffered, moveOrganisation, unfinishedBooks, type CloudBook } from "./business-list";
import { CONFLICT_TEXT, moveBook, moveFailure, moveProgress, TOO_LARGE_TEXT, type MoveDeps } from "./move-steps";
import { memoryStore } from "../testing/memory-store";

const base: BusinessRecord = { id: "shop2024aaaaaaaa", mode: "device", name: "Duka", packId: "ke", createdAt: "", openedAt: "", lastBackupAt: null };
const cloud: BusinessRecord = { ...base, id: "cloud2024aaaaaaa", mode: "cloud", bookId: "bk_1" };

describe("the list", () => {
  const cases: { name: string; record: BusinessRecord; others?: BusinessRecord[]; line: string }[] = [
    { name: "a business not set up", record: { ...base, packId: null }, line: "Not set up yet" },
    { name: "a device book never backed up", record: base, line: "Kenya · Not backed up" },
    { name: "a backed-up device book", record: { ...base, lastBackupAt: "2026-03-05T10:00:00Z" }, line: "Kenya · Backed up 5 March 2026" },
    { name: "a moved device copy", record: { ...base, movedTo: "bk_1" }, line: "Kenya · Moved to the cloud" },
    { name: "cloud books", record: cloud, line: "Kenya · Cloud books" },
    { name: "cloud books with a device copy", record: cloud, others: [{ ...base, movedTo: "bk_1" }], line: "Kenya · Cloud books · Device copy" },
    { name: "cloud books without access", record: { ...cloud, noAccess: true, packId: "za" }, line: "South Africa · Cloud books · No access" },
  ];
  it.each(cases)("describes $name", ({ record, others = [], line }) => {
    expect(detailLine(record, [record, ...others], "en-GB")).toBe(line);
  });

  it("appends only cloud books still being made that no business opens", () => {
    const books = cloudBooksOf([
      { bookId: "bk_1", name: "Known", status: "provisioning" },
      { bookId: "bk_2", name: "Half made", status: "provisioning" },
      { bookId: "bk_3", name: "Ready", status: "active" },
      { name: "no id" },
      null,
    ]);
    expect(unfinishedBooks(books, [cloud]).map((book) => book.bookId)).toEqual(["bk_2"]);
  });

  it("offers the move only on the open, set-up device book not moved yet, with cloud books available", () => {
    const ctx = { openId: base.id, cloudAvailable: true };
    expect(moveOffered(base, ctx)).toBe(true);
    expect(moveOffered(base, { ...ctx, cloudAvailable: false })).toBe(false);
    expect(moveOffered(base, { ...ctx, openId: "other2024aaaaaaa" })).toBe(false);
    expect(moveOffered({ ...base, packId: null }, ctx)).toBe(false);
    expect(moveOffered({ ...base, movedTo: "bk_1" }, ctx)).toBe(false);
    expect(moveOffered({ ...cloud, id: base.id }, ctx)).toBe(false);
  });
});

const cleanupFailed = (upload: unknown) => new CloudCleanupError("bk_1", upload, new DbError("The cloud request could not be completed.", "UNAVAILABLE"));

const owned = (bookId: string, orgId: string): CloudBook => ({ bookId, name: "Duka", status: "active", orgId, role: "owner", country: "ke" });

describe("moving to the cloud", () => {
  // The service keeps one book per key while it exists; a failed upload deletes the empty book.
  function service(failUploads: number) {
    const books = new Map<string, string>();
    const keys: string[] = [];
    let made = 0;
    const store = memoryStore();
    const deps: MoveDeps = {
      exportBook: async () => new Uint8Array(16),
      provisionKey: () => provisionKey("Duka", "ke", null, store),
      createBook: async (key) => {
        keys.push(key);
        const bookId = books.get(key) ?? `bk_${++made}`;
        books.set(key, bookId);
        return { bookId, serverUrl: "https://books.example" };
      },
      upload: async (bookId) => {
        if (failUploads-- > 0) {
          for (const [key, id] of books) if (id === bookId) books.delete(key);
          throw new CloudApiError("UNAVAILABLE", "Cannot reach Tavoro Cloud.", 0);
        }
      },
      finish: ({ bookId }) => bookId,
    };
    return { deps, books, keys };
  }

  it("retries after a dropped upload under the same provision key, leaving one cloud book", async () => {
    const { deps, books, keys } = service(1);
    const steps: number[] = [];
    await expect(moveBook(deps, (step) => steps.push(step))).rejects.toThrow("Cannot reach");
    expect(steps).toEqual([0, 1, 2]);
    await expect(moveBook(deps, () => {})).resolves.toBe("bk_2");
    expect(keys[0]).toBe(keys[1]);
    expect([...books.values()]).toEqual(["bk_2"]);
  });

  it("refuses a book over 50 MB before making anything", async () => {
    const { deps, keys } = service(0);
    deps.exportBook = async () => new Uint8Array(52_428_801);
    await expect(moveBook(deps, () => {})).rejects.toMatchObject({ code: "TOO_LARGE" });
    expect(keys).toEqual([]);
  });

  it.each([
    ["a book over the limit", new DbError(TOO_LARGE_TEXT, "TOO_LARGE"), TOO_LARGE_TEXT, false],
    ["books holding a company", new CloudApiError("CONFLICT", "", 409), CONFLICT_TEXT, true],
    ["rate limiting", new CloudApiError("RATE_LIMITED", "", 429, 12), "Too many requests. Try again in 12 seconds.", false],
    ["full books whose clean-up failed too", cleanupFailed(new DbError("These books already hold a company.", "CONFLICT")), CONFLICT_TEXT, true],
    ["a refused size whose clean-up failed too", cleanupFailed(new DbError("Too big.", "TOO_LARGE")), TOO_LARGE_TEXT, false],
    ["a dropped upload whose clean-up failed too", cleanupFailed(new DbError("Cannot reach the cloud.", "UNAVAILABLE")), "The move didn't finish. Try moving the books again.", false],
  ])("words %s", (_name, error, text, startAgain) => {
    expect(moveFailure(error)).toEqual({ text, startAgain });
  });

  it.each([
    ["the one organisation of books this device opens as Owner", [owned("bk_1", "org_a"), owned("bk_2", "org_a")], "org_a"],
    ["none, with books in two organisations", [owned("bk_1", "org_a"), owned("bk_2", "org_b")], null],
    ["none, from books the device does not open yet", [owned("bk_9", "org_a")], null],
    ["none, from books the user is not the Owner of", [{ ...owned("bk_1", "org_a"), role: "staff" }], null],
    ["none, from books the user lost access to", [owned("bk_3", "org_a")], null],
  ])("joins %s", (_name, books, orgId) => {
    const records = [base, cloud, { ...cloud, id: "cloud2024bbbbbbb", bookId: "bk_2" }, { ...cloud, id: "cloud2024ccccccc", bookId: "bk_3", noAccess: true }];
    expect(moveOrganisation(books, records)).toBe(orgId);
  });

  it("moves the bar by step, and to 100 when done", () => {
    expect([0, 1, 2, 3].map((step) => moveProgress(step, false))).toEqual([5, 30, 55, 80]);
    expect(moveProgress(3, true)).toBe(100);
  });
});
