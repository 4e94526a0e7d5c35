import { describe, expect, it, vi } from "vitest";
import type { BusinessRecord } from "@/device/businesses";
import { SisterBooksError } from "@/engine/sister-books";
import type { GroupEntity } from "../group-types";
import { freshFigures, lockAction, lockBadge, type LockFacts } from "./lock-rules";

const ready: LockFacts = { mayLock: true, locked: false, hasResult: true, sistersBusy: false, sistersProblem: false };

describe("the lock and unlock actions", () => {
  it.each<[string, Partial<LockFacts>, ReturnType<typeof lockAction>]>([
    ["lock once the figures are shown", {}, "lock"],
    ["unlock a locked period", { locked: true, hasResult: false, sistersProblem: true }, "unlock"],
    ["nothing for a user who may not lock", { mayLock: false }, null],
    ["nothing for a locked period to a user who may not lock", { mayLock: false, locked: true }, null],
    ["nothing before a result", { hasResult: false }, null],
    ["nothing while a sister is read", { sistersBusy: true }, null],
    ["nothing while a sister has a problem", { sistersProblem: true }, null],
  ])("%s", (_, facts, action) => {
    expect(lockAction({ ...ready, ...facts })).toBe(action);
  });

  it("badges the day it was locked, and who locked it when known", () => {
    const day = (date: string) => `day ${date}`;
    expect(lockBadge({ lockedAt: "2026-01-05T10:00:00Z", lockedBy: "Wanjiru" }, day)).toBe("Locked day 2026-01-05 by Wanjiru");
    expect(lockBadge({ lockedAt: "2026-01-05T10:00:00Z", lockedBy: null }, day)).toBe("Locked day 2026-01-05");
  });
});

describe("the figures a lock sends", () => {
  const sister = (id: string, bookId: string): GroupEntity => ({
    id,
    name: `${id} Ltd`,
    currency: "KES",
    ownershipBps: 10_000,
    book: { mode: "device", id: bookId },
    investmentAccountIds: [],
    capitalAccountIds: [],
    preAcquisitionEarnings: 0,
  });
  const business = (id: string) => ({ id, mode: "device", name: id, packId: "ke", createdAt: "", openedAt: "", lastBackupAt: null }) as BusinessRecord;

  it("reads every sister afresh, one after another in set-up order", async () => {
    const order: string[] = [];
    let running = 0;
    const read = vi.fn(async (found: BusinessRecord, entityId: string, from: string, to: string) => {
      running += 1;
      expect(running).toBe(1);
      order.push(`${found.id}:${entityId}:${from}:${to}`);
      await Promise.resolve();
      running -= 1;
      return { entityId, currency: "KES", accounts: [], opening: [], closing: [] };
    });
    const figures = await freshFigures([sister("a", "ba"), sister("b", "bb")], [business("bb"), business("ba")], "2025-01-01", "2025-12-31", read);
    expect(order).toEqual(["ba:a:2025-01-01:2025-12-31", "bb:b:2025-01-01:2025-12-31"]);
    expect(figures.map((each) => each.entityId)).toEqual(["a", "b"]);
  });

  it("stops at the first sister it cannot find or read, before reading the rest", async () => {
    const read = vi.fn(async () => ({ entityId: "x", currency: "KES", accounts: [], opening: [], closing: [] }));
    await expect(freshFigures([sister("a", "missing"), sister("b", "bb")], [business("bb")], "2025-01-01", "2025-12-31", read)).rejects.toThrow(
      "The books of a Ltd are not on this device. Open the group reports on a device that has them.",
    );
    expect(read).not.toHaveBeenCalled();
    const failing = vi.fn().mockRejectedValueOnce(new Error("unreadable"));
    await expect(freshFigures([sister("a", "ba"), sister("b", "bb")], [business("ba"), business("bb")], "2025-01-01", "2025-12-31", failing)).rejects.toThrow("unreadable");
    expect(failing).toHaveBeenCalledTimes(1);
    const inUse = vi.fn().mockRejectedValueOnce(new SisterBooksError("IN_USE"));
    await expect(freshFigures([sister("a", "ba")], [business("ba")], "2025-01-01", "2025-12-31", inUse)).rejects.toThrow(
      "a Ltd is open in another window. Close it there to include its figures.",
    );
  });
});
