// @vitest-environment node
import { joinBytes } from "@/base/join-bytes";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { DbError } from "@/base/db-error";
import { makeSpaceKey, openBatch, sealBatch } from "./sync-crypto";
import {
  HELD_RETRY_MS, READ_BUDGET, SyncRefusal, batchDigest, batchIdOf, createSyncRunner,
  type FeedPage, type FeedPart, type PushReply, type SyncBatch, type SyncClaim, type SyncEngine, type SyncOp, type SyncStateValue,
} from "./sync-runner";
import { SYNC_MESSAGES, createStatusStore } from "@/page/sync-status";
import type { SpaceMember } from "./space-members";

const KEY = makeSpaceKey();
const STATE: SyncStateValue = { v: 1, spaceId: "sp_1", businessId: "biz00001", node: "node0001", series: "", cursor: 0 };
const hlc = (ms: number, counter = 0, node = "node0001") => `${String(ms).padStart(15, "0")}.${String(counter).padStart(6, "0")}.${node}`;
const op = (ms: number) => ({ txn: ms, hlc: hlc(ms), tbl: "items", pk: [ms], op: "i", cols: { name: `Item ${ms}` } });
const claim = (claimId: string, key: string | null = null): SyncClaim => ({ claimId, key, base: "" });

function batchOf(through: number, ops: SyncOp[] = [op(through)], claims: SyncClaim[] = []): SyncBatch {
  return { through, ops, claims, resolver: 6 };
}

// An engine whose outbox hands out the scripted batches until acknowledged.
function scriptedEngine(outbox: SyncBatch[] = []) {
  const calls: string[] = [];
  const applied: { cursor: number; ops: unknown[]; members?: unknown }[] = [];
  let cursor = 0;
  const engine: SyncEngine & { applyError?: Error } = {
    syncInfo: async () => ({ state: { ...STATE, cursor }, pending: outbox.reduce((n, b) => n + b.ops.length, 0), conflicts: 0 }),
    syncRead: async (budget) => {
      calls.push(`read ${budget}`);
      return outbox[0] ?? null;
    },
    syncAck: async (through) => {
      calls.push(`ack ${through}`);
      outbox.splice(0, outbox.findIndex((b) => b.through === through) + 1);
    },
    syncApply: async (incoming) => {
      if (engine.applyError) throw engine.applyError;
      applied.push({ cursor: incoming.cursor, ops: incoming.ops, ...("members" in incoming ? { members: incoming.members } : {}) });
      cursor = incoming.cursor;
      return { applied: incoming.ops.length };
    },
    syncRule: async () => {
      calls.push("rule");
      return { kept: 0, lost: 0 };
    },
  };
  return { engine, calls, applied, outbox };
}

// The space's feed in memory: pushes become parts; replies may be scripted.
function memoryBackend(feed: FeedPart[] = []) {
  const replies: PushReply[] = [];
  const pushes: { batchId: string; parts: number; sealed: Uint8Array }[] = [];
  let watcher: ((page: FeedPage) => void) | null = null;
  const page = (cursor: number): FeedPage => ({ parts: feed.filter((p) => p.seq > cursor), head: feed.at(-1)?.seq ?? 0, trimmedThrough: 0 });
  const backend = {
    push: vi.fn(async (batch: { batchId: string; parts: Uint8Array[]; claims: SyncClaim[]; resolver: number }) => {
      pushes.push({ batchId: batch.batchId, parts: batch.parts.length, sealed: joinBytes(batch.parts) });
      const scripted = replies.shift();
      if (scripted) return scripted;
      return { ok: true, conflicts: [] };
    }),
    since: vi.fn(async (cursor: number) => page(cursor)),
    ack: vi.fn(async () => null),
    watch: vi.fn((cursor: number, onPage: (p: FeedPage) => void) => {
      watcher = onPage;
      onPage(page(cursor));
      return () => undefined;
    }),
    close: vi.fn(),
  };
  return { backend, replies, pushes, deliver: (p: FeedPage) => watcher?.(p), page };
}

/** The parts another device pushed for `ops` under `claims`. */
async function pushedBy(ops: ReturnType<typeof op>[], claims: SyncClaim[], firstSeq: number, partCount = 1): Promise<FeedPart[]> {
  const batchId = await batchIdOf({ ops, claims, resolver: 6 });
  const sealed = await sealBatch(KEY, { businessId: STATE.businessId, spaceId: STATE.spaceId, batchId }, { v: 1, node: "other001", ops });
  const size = Math.ceil(sealed.length / partCount);
  return Array.from({ length: partCount }, (_, part) => ({
    seq: firstSeq + part,
    batchId,
    part,
    parts: partCount,
    bytes: sealed.slice(part * size, (part + 1) * size),
    ...(part === 0 ? { claims, resolver: 6 } : {}),
  }));
}

function run(
  engine: SyncEngine,
  backend: ReturnType<typeof memoryBackend>["backend"],
  online = () => true,
  members?: () => Promise<SpaceMember[] | undefined>,
) {
  const status = createStatusStore();
  const refresh = vi.fn();
  const runner = createSyncRunner({
    engine, backend, key: KEY, state: STATE, status, refresh, online, now: () => new Date("2026-12-30T08:00:00Z"),
    ...(members ? { members } : {}),
  });
  return { runner, status, refresh };
}

// Sealing runs off the main thread: let real time pass as well as the queue's promises.
const settled = async () => {
  for (let i = 0; i < 20; i += 1) {
    await vi.advanceTimersByTimeAsync(0);
    await new Promise((resolve) => setImmediate(resolve));
  }
};

// As settled, until the check holds or a few seconds of real time have passed: the
// opening of sealed parts takes longer on a loaded machine.
const settledUntil = async (check: () => boolean) => {
  const end = Date.now() + 5_000;
  while (!check() && Date.now() < end) await settled();
};

beforeEach(() => vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] }));
afterEach(() => vi.useRealTimers());

describe("the batch id", () => {
  it("is the first and last stamps and a digest of the claims and resolver", async () => {
    const id = await batchIdOf({ ops: [op(1), op(2)], claims: [claim("c1", "k".repeat(64))], resolver: 6 });
    expect(id.startsWith(`${hlc(1).replace(/\./g, "-")}-${hlc(2).replace(/\./g, "-").slice(0, 22)}-`)).toBe(true);
    const digest = id.slice(-22);
    expect(digest).toMatch(/^[A-Za-z0-9_-]{22}$/);
    // Any field of a claim, or the resolver, changes the digest; a missing and an explicit default do not.
    const cases: [SyncClaim[], number, boolean][] = [
      [[{ ...claim("c1", "k".repeat(64)), earliest: null, lock: false }], 6, true],
      [[claim("c2", "k".repeat(64))], 6, false],
      [[{ ...claim("c1", "k".repeat(64)), lock: true }], 6, false],
      [[{ ...claim("c1", "k".repeat(64)), earliest: 739_000 }], 6, false],
      [[claim("c1", "k".repeat(64))], 7, false],
    ];
    for (const [claims, resolver, same] of cases) expect((await batchDigest(claims, resolver)) === digest).toBe(same);
  });
});

describe("draining the outbox", () => {
  it("sends a row's file bytes as the list of numbers the engine wrote, whatever form the client handed them in", async () => {
    // The engine client gives bytes under a "bytes" member back as a byte array.
    const file = new Uint8Array(100_000).map((_, i) => (i * 7) % 256);
    const row = { txn: 1, hlc: hlc(1), tbl: "attachments", pk: ["a1"], op: "i", cols: { id: "a1", mime: "application/pdf", bytes: file } };
    const { engine } = scriptedEngine([batchOf(1, [row])]);
    const feed = memoryBackend();
    const { runner, status } = run(engine, feed.backend);
    await runner.flush();
    expect(status.get().phase).toBe("synced");
    const [pushed] = feed.pushes;
    // About four characters a byte: one part, where the object JSON makes of a byte array takes two or more.
    expect(pushed!.parts).toBe(1);
    const opened = (await openBatch(KEY, { businessId: STATE.businessId, spaceId: STATE.spaceId, batchId: pushed!.batchId }, pushed!.sealed)) as { ops: { cols: { bytes: unknown } }[] };
    const sent = opened.ops[0]!.cols.bytes;
    expect(Array.isArray(sent)).toBe(true);
    expect(Uint8Array.from(sent as number[])).toEqual(file);
  });

  it("pushes each batch sealed in parts, acknowledges it, skips empty batches and settles up to date", async () => {
    const { engine, calls } = scriptedEngine([batchOf(1), { through: 2, ops: [], claims: [], resolver: 6 }, batchOf(3)]);
    const feed = memoryBackend();
    const { runner, status } = run(engine, feed.backend);
    await runner.flush();
    expect(calls).toEqual([`read ${READ_BUDGET}`, "ack 1", `read ${READ_BUDGET}`, "ack 2", `read ${READ_BUDGET}`, "ack 3", `read ${READ_BUDGET}`]);
    expect(feed.pushes.map((p) => p.parts)).toEqual([1, 1]);
    expect(status.get()).toEqual({ phase: "synced", message: SYNC_MESSAGES.synced, pending: 0, lastSyncedAt: "2026-12-30T08:00:00.000Z", reason: null, conflicts: 0 });
  });

  it("pushes nothing for a batch that seals to more than eight parts", async () => {
    // Random text, which the sealing's compression cannot shrink below eight parts.
    const random = new Uint8Array(5 * 1024 * 1024);
    for (let at = 0; at < random.length; at += 65_536) crypto.getRandomValues(random.subarray(at, at + 65_536));
    const big = { ...op(1), cols: { note: Buffer.from(random).toString("base64") } };
    const { engine, calls } = scriptedEngine([batchOf(1, [big])]);
    const feed = memoryBackend();
    const { runner, status } = run(engine, feed.backend);
    await runner.flush();
    expect(feed.pushes).toEqual([]);
    expect(calls).not.toContain("ack 1");
    expect(status.get()).toMatchObject({ phase: "error", message: SYNC_MESSAGES.tooLarge, reason: "unread" });
  });

  it.each([
    ["every conflict reserved: held at once", [{ ok: false, conflicts: [{ reserved: true }] }], 1, 0],
    ["a lost push catches up, rules and pushes again", [{ ok: false, conflicts: [{ reserved: false }] }], 2, 1],
    ["nine refusals in one drain: held", Array(9).fill({ ok: false, conflicts: [{ reserved: false }] }), 9, 8],
  ])("%s", async (_name, replies: PushReply[], pushes, rules) => {
    const { engine, calls } = scriptedEngine([batchOf(1)]);
    const feed = memoryBackend();
    feed.replies.push(...replies);
    const { runner, status } = run(engine, feed.backend);
    await runner.flush();
    expect(feed.pushes).toHaveLength(pushes);
    expect(calls.filter((c) => c === "rule")).toHaveLength(rules);
    if (pushes === 2) {
      expect(calls).toContain("ack 1");
      return;
    }
    expect(status.get().message).toBe(SYNC_MESSAGES.held);
    // One retry, fifteen seconds on.
    const before = feed.pushes.length;
    await vi.advanceTimersByTimeAsync(HELD_RETRY_MS - 1);
    expect(feed.pushes.length).toBe(before);
    await vi.advanceTimersByTimeAsync(1);
    await vi.waitFor(() => expect(feed.pushes.length).toBe(before + 1));
    await settledUntil(() => status.get().phase === "synced");
    expect(status.get().phase).toBe("synced");
  });

  it.each([
    ["a ruling that undid claims refreshes the screens", 1, true],
    ["a ruling that kept every claim does not", 0, false],
  ])("%s", async (_name, lost, refreshed) => {
    const { engine } = scriptedEngine([batchOf(1)]);
    engine.syncRule = async () => ({ kept: 1 - lost, lost });
    const feed = memoryBackend();
    feed.replies.push({ ok: false, conflicts: [{ reserved: false }] });
    const { runner, refresh } = run(engine, feed.backend);
    await runner.flush();
    expect(feed.pushes).toHaveLength(2);
    expect(refresh.mock.calls.length > 0).toBe(refreshed);
  });
});

describe("following the feed", () => {
  it("applies whole batches only, in feed order, acknowledges the cursor and refreshes the screens", async () => {
    const a = await pushedBy([op(10), op(11)], [claim("c1", "a".repeat(64))], 1, 2);
    const b = await pushedBy([op(20)], [], 3);
    const { engine, applied } = scriptedEngine();
    const feed = memoryBackend();
    const { runner, refresh, status } = run(engine, feed.backend);
    runner.start();
    await settled();
    // Out of order, and the first batch still missing a part: nothing applied yet.
    feed.deliver({ parts: [b[0]!, a[1]!], head: 3, trimmedThrough: 0 });
    await settled();
    expect(applied).toEqual([]);
    feed.deliver({ parts: [a[0]!], head: 3, trimmedThrough: 0 });
    await settledUntil(() => applied.length === 2 && status.get().phase === "synced");
    expect(applied.map((x) => [x.cursor, x.ops.length])).toEqual([[2, 2], [3, 1]]);
    expect(feed.backend.ack).toHaveBeenLastCalledWith(3);
    expect(refresh).toHaveBeenCalled();
    expect(runner.cursor).toBe(3);
    expect(status.get().phase).toBe("synced");
  });

  const amina: SpaceMember[] = [{ id: "u-amina", role: "Approver", grants: ["approvals.approve"] }];
  type ReadMembers = () => Promise<SpaceMember[] | undefined>;
  it.each<[string, ReadMembers, boolean]>([
    ["the list it reads", async () => amina, true],
    ["none when the list cannot be read", async () => undefined, false],
    ["none when reading it fails", () => Promise.reject(new Error("offline")), false],
  ])("hands the space's members with every set: %s", async (_, members, handed) => {
    const a = await pushedBy([op(10)], [], 1);
    const b = await pushedBy([op(20)], [], 2);
    const { engine, applied } = scriptedEngine();
    const feed = memoryBackend([...a, ...b]);
    const read = vi.fn(members);
    const { runner } = run(engine, feed.backend, () => true, read);
    runner.start();
    await settledUntil(() => applied.length === 2);
    expect(applied.map((x) => x.cursor)).toEqual([1, 2]);
    for (const set of applied) {
      if (handed) expect(set.members).toEqual(amina);
      else expect("members" in set).toBe(false);
    }
  });

  it.each([
    ["a gap in the part numbers", async () => {
      const parts = await pushedBy([op(1)], [], 1, 3);
      return [{ ...parts[0]! }, { ...parts[2]!, part: 2, seq: 2 }, { ...parts[2]!, seq: 3 }];
    }, "unread"],
    ["a batch id whose digest does not match its claims", async () => {
      const [part] = await pushedBy([op(1)], [claim("c1", "a".repeat(64))], 1);
      return [{ ...part!, claims: [claim("c2", "a".repeat(64))] }];
    }, "unread"],
    ["bytes sealed for another batch", async () => {
      const [one] = await pushedBy([op(1)], [], 1);
      const [two] = await pushedBy([op(2)], [], 1);
      return [{ ...one!, bytes: two!.bytes }];
    }, "unread"],
    ["part 0 without its claims", async () => {
      const [part] = await pushedBy([op(1)], [], 1);
      const { claims: _claims, ...bare } = part!;
      return [bare];
    }, "unread"],
  ])("%s stops sharing with nothing applied", async (_name, make, reason) => {
    const { engine, applied } = scriptedEngine();
    const feed = memoryBackend();
    const { runner, status } = run(engine, feed.backend);
    runner.start();
    await settled();
    feed.deliver({ parts: await make(), head: 3, trimmedThrough: 0 });
    await settledUntil(() => status.get().phase === "error");
    expect(applied).toEqual([]);
    expect(status.get()).toMatchObject({ phase: "error", message: SYNC_MESSAGES.unread, reason });
    expect(runner.stopped).toBe(true);
  });

  it("does not follow the feed while the engine cannot apply changes, and still sends and settles", async () => {
    const { engine } = scriptedEngine([batchOf(1)]);
    const feed = memoryBackend(await pushedBy([op(5)], [], 1));
    const status = createStatusStore();
    const runner = createSyncRunner({ engine, backend: feed.backend, key: KEY, state: STATE, status, refresh: vi.fn(), online: () => true, receives: false });
    runner.start();
    await settledUntil(() => feed.pushes.length === 1 && status.get().phase === "synced");
    expect(feed.backend.watch).not.toHaveBeenCalled();
    expect(feed.pushes).toHaveLength(1);
    expect(status.get().phase).toBe("synced");
  });

  it("stops with the stale message when the feed was trimmed past the cursor", async () => {
    const { engine, applied } = scriptedEngine();
    const feed = memoryBackend();
    const { runner, status } = run(engine, feed.backend);
    runner.start();
    await settled();
    feed.deliver({ parts: await pushedBy([op(1)], [], 6), head: 6, trimmedThrough: 5 });
    await settledUntil(() => status.get().phase === "error");
    expect(applied).toEqual([]);
    expect(status.get()).toMatchObject({ phase: "error", message: SYNC_MESSAGES.stale, reason: "stale" });
  });
});

describe("failures", () => {
  it.each([
    ["removed from the space", new SyncRefusal("removed"), { phase: "paused", message: SYNC_MESSAGES.removed, reason: "removed" }, true, true],
    ["a newer sender", new DbError("newer", "SYNC_OUTDATED"), { phase: "paused", message: SYNC_MESSAGES.outdated, reason: "outdated" }, true, true],
    ["an unreadable change", new DbError("bad", "SYNC_INVALID"), { phase: "error", message: SYNC_MESSAGES.unread, reason: "unread" }, true, true],
    ["offline", new TypeError("Failed to fetch"), { phase: "offline", message: SYNC_MESSAGES.offline }, false, false],
    ["anything else", new Error("The service isn't answering."), { phase: "error", message: "The service isn't answering." }, true, false],
  ])("%s", async (_name, error, shown, online, stops) => {
    const { engine } = scriptedEngine([batchOf(1)]);
    const feed = memoryBackend();
    feed.backend.push.mockRejectedValueOnce(error);
    const { runner, status } = run(engine, feed.backend, () => online);
    await runner.flush();
    expect(status.get()).toMatchObject(shown);
    expect(runner.stopped).toBe(stops);
    // A runner that goes on sends the batch with the next flush.
    await runner.flush();
    expect(feed.backend.push).toHaveBeenCalledTimes(stops ? 1 : 2);
  });
});
