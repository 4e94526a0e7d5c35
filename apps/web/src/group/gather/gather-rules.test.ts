import { describe, expect, it } from "vitest";
import type { BusinessRecord } from "@/device/businesses";
import { SisterBooksError } from "@/engine/sister-books";
import { bookRef, businessFor, dayBefore, lockOfPeriod, problemText, toBalances } from "./gather-rules";

function business(id: string, fields: Partial<BusinessRecord> = {}): BusinessRecord {
  return { id, mode: "device", name: id, packId: "ke", createdAt: "", openedAt: "", lastBackupAt: null, ...fields };
}

describe("the day before a period", () => {
  it.each([
    ["2025-03-01", "2025-02-28"],
    ["2024-03-01", "2024-02-29"],
    ["2025-01-01", "2024-12-31"],
    ["2025-07-15", "2025-07-14"],
  ])("before %s is %s", (date, before) => {
    expect(dayBefore(date)).toBe(before);
  });
});

describe("finding a company's books", () => {
  const list = [
    business("gone", { mode: "cloud", bookId: "bk-1", noAccess: true }),
    business("cloud", { mode: "cloud", bookId: "bk-1" }),
    business("moved", { movedTo: "bk-9" }),
    business("device"),
    business("oldcloud", { mode: "cloud" }),
  ];

  it.each([
    ["a cloud book by its book id, past one the user lost", { mode: "cloud", id: "bk-1" }, "cloud"],
    ["a device book by its business id", { mode: "device", id: "device" }, "device"],
    ["a cloud record without a book id by its own id", { mode: "cloud", id: "oldcloud" }, "oldcloud"],
    ["not a device book moved to the cloud", { mode: "device", id: "moved" }, null],
    ["not the same id in another mode", { mode: "cloud", id: "device" }, null],
    ["nothing for a company without books", null, null],
  ] as const)("%s", (_, book, found) => {
    expect(businessFor(book, list)?.id ?? null).toBe(found);
  });

  it("takes the cloud book id of a cloud business and the business id of a device one", () => {
    expect(bookRef(business("x", { mode: "cloud", bookId: "bk-2" }))).toEqual({ mode: "cloud", id: "bk-2" });
    expect(bookRef(business("x", { bookId: "bk-2" }))).toEqual({ mode: "device", id: "x" });
  });
});

describe("what a sister shows when its figures cannot be had", () => {
  const duka = { name: "Duka Ltd" };
  it.each([
    ["its books on no business here", null, null, "The books of Duka Ltd are not on this device. Open the group reports on a device that has them."],
    ["its book open in another tab", business("d"), new SisterBooksError("IN_USE"), "Duka Ltd is open in another window. Close it there to include its figures."],
    ["its book not ready", business("d"), new SisterBooksError("UNAVAILABLE"), "The books of Duka Ltd could not be read."],
    ["an engine failure", business("d"), new Error("boom"), "The books of Duka Ltd could not be read."],
    ["nothing when read", business("d"), null, null],
  ])("%s", (_, found, failure, text) => {
    expect(problemText(duka, found, failure)).toBe(text);
  });
});

describe("balances and the period's lock", () => {
  it("gives debit less credit per row, in order", () => {
    expect(toBalances([
      { accountId: "b", debit: 500, credit: 0 },
      { accountId: "a", debit: 0, credit: 120 },
      { accountId: "c", debit: 30, credit: 30 },
    ])).toEqual([
      { accountId: "b", signed: 500 },
      { accountId: "a", signed: -120 },
      { accountId: "c", signed: 0 },
    ]);
  });

  it("holds only a lock with both the period's days", () => {
    const locks = [{ from: "2025-01-01", to: "2025-12-31" }];
    expect(lockOfPeriod(locks, "2025-01-01", "2025-12-31")).toBe(locks[0]);
    expect(lockOfPeriod(locks, "2025-07-01", "2025-12-31")).toBeNull();
  });
});
