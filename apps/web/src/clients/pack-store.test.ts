// Stored packs: one per business, a newer pack replaces, an older one is
// refused, and whatever is in storage is checked again on every read.
import { beforeEach, describe, expect, it, vi } from "vitest";
import { validatePackFile } from "@/pack/pack-file";
import { PACKS_KEY, removePack, storePack, storedPacks, subscribePacks } from "./pack-store";
import { packJson } from "@/pack/test-packs";

const pack = (fields: Record<string, unknown> = {}) => validatePackFile(packJson(fields))!;

beforeEach(() => localStorage.clear());

describe("stored packs", () => {
  it("adds a new business, replaces with a newer pack, refuses an older one and leaves it stored", () => {
    expect(storePack(pack())).toBe("added");
    expect(storePack(pack({ lineage: "other1", name: "Other" }))).toBe("added");
    const newer = pack({ madeAt: "2027-01-03T09:00:00Z", name: "Duka la Mama Ltd" });
    expect(storePack(newer)).toBe("updated");
    expect(storePack(pack({ madeAt: "2026-12-01T00:00:00Z" }))).toBe("older");
    expect(storedPacks().map((stored) => [stored.lineage, stored.name])).toEqual([
      ["a1b2c3", "Duka la Mama Ltd"],
      ["other1", "Other"],
    ]);
    // The same making time is not older: it replaces.
    expect(storePack(pack({ madeAt: "2027-01-03T09:00:00Z" }))).toBe("updated");
    removePack("a1b2c3");
    expect(storedPacks().map((stored) => stored.lineage)).toEqual(["other1"]);
  });

  it("drops stored entries that no longer read as packs, and a second entry of a lineage", () => {
    localStorage.setItem(
      PACKS_KEY,
      JSON.stringify([packJson({ name: "" }), "text", packJson(), packJson({ name: "Again" }), packJson({ lineage: "b2" })]),
    );
    expect(storedPacks().map((stored) => [stored.lineage, stored.name])).toEqual([
      ["a1b2c3", "Duka la Mama"],
      ["b2", "Duka la Mama"],
    ]);
    localStorage.setItem(PACKS_KEY, "{not json");
    expect(storedPacks()).toEqual([]);
  });

  it("tells subscribers of this tab's changes and of another tab's writes", () => {
    const listener = vi.fn();
    const stop = subscribePacks(listener);
    storePack(pack());
    expect(listener).toHaveBeenCalledTimes(1);
    window.dispatchEvent(new StorageEvent("storage", { key: PACKS_KEY }));
    expect(listener).toHaveBeenCalledTimes(2);
    window.dispatchEvent(new StorageEvent("storage", { key: "tavoro.other" }));
    expect(listener).toHaveBeenCalledTimes(2);
    stop();
    storePack(pack({ lineage: "c3" }));
    expect(listener).toHaveBeenCalledTimes(2);
  });
});
