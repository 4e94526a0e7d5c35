// Reading cloud clients' months: whom to read first, never more than four at
// once, and a session cache that belongs to one user.
import { beforeEach, describe, expect, it } from "vitest";
import { readSummary } from "@/pack/pack-file";
import type { CloudClient } from "@/clients/client-list";
import { SUMMARIES_KEY, cacheSummary, cachedSummaries, clientsToRead, inParallel, readOne } from "./summaries";
import { engineSummary } from "@/pack/test-packs";

const summary = readSummary(engineSummary())!;
const client = (id: string): CloudClient => ({ key: `cloud:${id}`, kind: "cloud", name: id, bookId: id, orgId: null, serverUrl: "https://books", role: null, country: "ke" });
const NOW = 1_000_000_000;

beforeEach(() => sessionStorage.clear());

describe("whom to read", () => {
  it("reads the never read first, then another month's, then the stale; leaves the fresh and those being read", () => {
    const cache = {
      "cloud:fresh": { at: NOW - 300_000, periodEnd: "2026-11-30", summary },
      "cloud:stale": { at: NOW - 300_001, periodEnd: "2026-11-30", summary },
      "cloud:october": { at: NOW, periodEnd: "2026-10-31", summary },
    };
    const clients = ["stale", "fresh", "october", "never", "busy"].map(client);
    expect(clientsToRead(clients, cache, "2026-11-30", NOW, new Set(["cloud:busy"])).map((each) => each.bookId)).toEqual(["never", "october", "stale"]);
  });

  it("runs at most four reads at a time, every item once", async () => {
    let running = 0;
    let most = 0;
    const done: number[] = [];
    await inParallel([1, 2, 3, 4, 5, 6, 7, 8, 9], 4, async (item) => {
      running += 1;
      most = Math.max(most, running);
      await new Promise((resolve) => setTimeout(resolve, item % 3));
      running -= 1;
      done.push(item);
    });
    expect(most).toBe(4);
    expect(done.sort((a, b) => a - b)).toEqual([1, 2, 3, 4, 5, 6, 7, 8, 9]);
  });

  it("keeps a refusal's code, and takes an answer that is no summary as a failure", async () => {
    expect(await readOne(() => Promise.reject(Object.assign(new Error("Your role doesn't allow this in these books."), { code: "NO_PERMISSION" })))).toEqual({
      error: { code: "NO_PERMISSION", message: "Your role doesn't allow this in these books." },
    });
    expect(await readOne(() => Promise.resolve({ periodEnd: "soon" }))).toEqual({ error: { code: "INVALID_REPLY", message: "Couldn't read these books" } });
    expect(await readOne(() => Promise.resolve(engineSummary()))).toEqual({ summary });
  });
});

describe("the session cache", () => {
  it("belongs to one user: another user's sign-in starts it afresh", () => {
    cacheSummary("user-1", "cloud:a", { at: NOW, periodEnd: "2026-11-30", summary });
    expect(Object.keys(cachedSummaries("user-1"))).toEqual(["cloud:a"]);
    expect(cachedSummaries("user-2")).toEqual({});
    cacheSummary("user-2", "cloud:b", { at: NOW, periodEnd: "2026-11-30", summary });
    expect(JSON.parse(sessionStorage.getItem(SUMMARIES_KEY)!).owner).toBe("user-2");
    expect(Object.keys(cachedSummaries("user-2"))).toEqual(["cloud:b"]);
    expect(cachedSummaries("user-1")).toEqual({});
  });

  it("drops entries that no longer read as summaries", () => {
    sessionStorage.setItem(SUMMARIES_KEY, JSON.stringify({ owner: "u", entries: { "cloud:a": { at: 1, periodEnd: "2026-11-30", summary: { periodEnd: 3 } }, "cloud:b": { at: 1, periodEnd: "2026-11-30", summary: engineSummary() } } }));
    expect(Object.keys(cachedSummaries("u"))).toEqual(["cloud:b"]);
  });
});
