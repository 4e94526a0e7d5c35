import { describe, expect, it, vi } from "vitest";
import type { EtimsDeviceStatus } from "./agent-records";
import { EtimsApiError, LocalEtimsError } from "./errors";
import type { DocAnswer, SignedReceipt } from "./facade";
import { checkBackoffMs, renewedRef, runOutboxPass, sendBackoffMs, type DocPatch, type OutboxDoc, type OutboxPassDeps } from "./outbox-pass";
import { createEtimsRunner, type RunnerDeps } from "./runner";
import { runStockPass, unmappedMessage, type PendingMove, type StockPassDeps } from "./stock-pass";

const NOW = Date.parse("2026-05-20T07:00:00Z");
const iso = (ms: number) => new Date(NOW + ms).toISOString();
const SIGNED = { invoiceNumber: "KRACU/1" } as SignedReceipt;
const COMPLETED: DocAnswer = { status: "COMPLETED", signed: SIGNED, offlineUrl: null };

function doc(seq: number, over: Partial<OutboxDoc> = {}): OutboxDoc {
  return { id: `d${seq}`, ref: `INV-${seq}`, kind: "sale", invoiceId: `inv${seq}`, seq, state: "pending_etims", payload: { traderInvoiceNumber: `INV-${seq}` }, attempts: 0, nextAttemptAt: null, errorCode: null, error: null, ...over };
}

function outboxDeps(answers: { post?: (payload: Record<string, unknown>) => Promise<DocAnswer>; get?: (ref: string) => Promise<DocAnswer>; complete?: () => Promise<unknown> } = {}) {
  const patches: [string, DocPatch][] = [];
  const completed: string[] = [];
  const deps: OutboxPassDeps = {
    now: () => NOW,
    postSale: answers.post ?? (async () => COMPLETED),
    postCreditNote: answers.post ?? (async () => COMPLETED),
    getDoc: answers.get ?? (async () => COMPLETED),
    update: async (id, patch) => void patches.push([id, patch]),
    complete: answers.complete ?? (async (id: string) => void completed.push(id)),
  };
  return { deps, patches, completed };
}

const fails = (error: Error) => () => Promise.reject(error);

describe("the outbox pass", () => {
  it("waits 30 s after the first failed send, doubling up to an hour; asks a PENDING document again after 20 s doubling to 10 min, a SUBMITTED one every 30 min", () => {
    expect([1, 2, 3, 4, 5, 6, 7, 8, 12].map(sendBackoffMs)).toEqual([30, 60, 120, 240, 480, 960, 1920, 3600, 3600].map((s) => s * 1000));
    expect([0, 1, 2, 3, 4, 5, 9].map((n) => checkBackoffMs("PENDING", n))).toEqual([20, 40, 80, 160, 320, 600, 600].map((s) => s * 1000));
    expect(checkBackoffMs("SUBMITTED", 0)).toBe(30 * 60_000);
  });

  it("renews a re-sent sale's reference from the invoice id, counting on and cut to 50 characters", () => {
    expect(renewedRef("inv1", "INV-1")).toBe("inv1-r2");
    expect(renewedRef("inv1", "inv1-r2")).toBe("inv1-r3");
    expect(renewedRef("x".repeat(49), "x")).toHaveLength(50);
  });

  it("holds every later unsent document behind one that is not due, while sent ones are still checked", async () => {
    const { deps, patches, completed } = outboxDeps({ get: async () => ({ status: "PENDING" }) });
    const report = await runOutboxPass([doc(3), doc(1, { nextAttemptAt: iso(90_000) }), doc(2, { state: "PENDING", attempts: 1 })], deps);
    expect(completed).toEqual([]);
    expect(patches).toEqual([["d2", { state: "PENDING", attempts: 2, nextAttemptAt: iso(80_000), errorCode: null, error: null }]]);
    expect(report).toMatchObject({ sent: 0, halted: "waiting", nextRunAt: NOW + 80_000 });
  });

  it.each<[string, Error, DocPatch, string | null, number]>([
    ["KRA refusing fails the document with its message", new LocalEtimsError("KRA_REJECTED", "Bad TIN."), { state: "FAILED", errorCode: "rejected", error: "Bad TIN.", nextAttemptAt: null }, null, 2],
    ["a lease held offline halts the queue for 30 min without counting an attempt", new LocalEtimsError("LEASE_OFFLINE", "Held."), { nextAttemptAt: iso(30 * 60_000), errorCode: "lease_offline", error: "Held." }, "lease_offline", 0],
    ["KRA away is a passing failure with back-off", new LocalEtimsError("KRA_UNAVAILABLE", "Away."), { attempts: 3, nextAttemptAt: iso(120_000), errorCode: "upstream", error: "Away." }, "upstream", 0],
    ["a failure not of eTIMS counts as network", new TypeError("Failed to fetch"), { attempts: 3, nextAttemptAt: iso(120_000), errorCode: "network", error: "Failed to fetch" }, "network", 0],
  ])("%s", async (_name, error, patch, halted, failed) => {
    const { deps, patches } = outboxDeps({ post: fails(error) });
    const report = await runOutboxPass([doc(1, { attempts: 2 }), doc(2)], deps);
    expect(patches[0]).toEqual(["d1", patch]);
    expect(report.halted).toBe(halted);
    expect(report.failed).toBe(failed);
    // A refused document does not hold the queue: the next one is sent.
    expect(report.sent).toBe(halted === null ? 2 : 1);
  });

  it("keeps a receipt the books refuse as PENDING for 30 min; an eTIMS error at that step is the send's failure", async () => {
    const refused = outboxDeps({ complete: fails(new Error("Books locked")) });
    await runOutboxPass([doc(1)], refused.deps);
    expect(refused.patches).toEqual([["d1", { state: "PENDING", attempts: 1, nextAttemptAt: iso(30 * 60_000), errorCode: "books", error: "Books locked" }]]);
    const etims = outboxDeps({ complete: fails(new EtimsApiError("revoked", "Removed.")) });
    const report = await runOutboxPass([doc(1)], etims.deps);
    expect(report.halted).toBe("revoked");
  });

  it("asks a duplicate for its receipt, and renews a re-sent sale that the service holds as failed", async () => {
    const { deps, patches, completed } = outboxDeps({ post: fails(new EtimsApiError("duplicate", "Held already.")), get: async (ref) => (ref === "INV-2" ? { status: "FAILED", failure: "old" } : COMPLETED) });
    await runOutboxPass([doc(1), doc(2, { errorCode: "resubmitted" })], deps);
    expect(completed).toEqual(["d1"]);
    expect(patches).toEqual([["d2", { ref: "inv2-r2", payload: { traderInvoiceNumber: "inv2-r2" }, nextAttemptAt: null, errorCode: "resubmitted" }]]);
  });

  it("counts a check's attempts on only while the state stays the same", async () => {
    const { deps, patches } = outboxDeps({ get: async () => ({ status: "SUBMITTED" }) });
    await runOutboxPass([doc(1, { state: "PENDING", attempts: 4 }), doc(2, { state: "SUBMITTED", attempts: 1 })], deps);
    expect(patches.map(([id, patch]) => [id, patch.attempts, patch.nextAttemptAt])).toEqual([
      ["d1", 0, iso(30 * 60_000)],
      ["d2", 2, iso(30 * 60_000)],
    ]);
  });
});

function stockDeps(moves: PendingMove[], stockMove: StockPassDeps["stockMove"]) {
  const states: [string, string, string | null][] = [];
  const codes: [string, string][] = [];
  const sent: unknown[] = [];
  const deps: StockPassDeps = {
    now: () => NOW,
    pendingMoves: async () => moves,
    items: async () => [
      { id: "flour", key: "flour", name: "Flour" },
      { id: "soap", key: "soap", name: "Soap" },
    ],
    mappings: async () => [{ key: "flour", itemClassCode: "50221300", packagingUnit: "BG", quantityUnit: "KG", taxType: "B", itemCode: null }],
    setEtims: async (id, state, error) => void states.push([id, state, error]),
    setItemCode: async (key, code) => void codes.push([key, code]),
    stockMove: async (input) => {
      sent.push(input);
      return stockMove(input);
    },
  };
  return { deps, states, codes, sent };
}

const move = (id: string, itemId: string, kind = "purchase"): PendingMove => ({ id, itemId, kind, date: "2026-05-19", quantity: 2.5, unitCost: 1250, balance: 7.5 });

describe("the stock pass", () => {
  it("keeps the first KRA item code for the item's later movements, and holds an unmapped item back with its question", async () => {
    const { deps, states, codes, sent } = stockDeps([move("m1", "flour"), move("m2", "soap"), move("m3", "flour", "sale"), move("m4", "soap")], async (input) => ({ ref: input.ref, status: "sent", stockMoveNumber: 1, itemCodes: ["KE2BGKG0000001"] }));
    const report = await runStockPass(deps, async () => true);
    expect(states).toEqual([
      ["m1", "sent", null],
      ["m2", "pending", unmappedMessage("Soap")],
      ["m3", "sent", null],
    ]);
    expect(codes).toEqual([["flour", "KE2BGKG0000001"]]);
    expect((sent[1] as { lines: { itemCode?: string }[] }).lines[0]!.itemCode).toBe("KE2BGKG0000001");
    expect(report).toEqual({ sent: 2, failed: 0, nextRunAt: null });
  });

  it("never sends a transfer, marks a refused movement failed and waits 300 s after KRA is away", async () => {
    const transfer = stockDeps([move("m1", "flour", "transfer_out"), move("m2", "flour")], async () => ({ ref: "", status: "", stockMoveNumber: null, itemCodes: [] }));
    await runStockPass(transfer.deps, async () => true);
    expect(transfer.sent).toEqual([]);
    expect(transfer.states).toEqual([["m1", "pending", unmappedMessage("Flour")]]);

    const refused = stockDeps([move("m1", "flour"), move("m2", "flour")], () => Promise.reject(new LocalEtimsError("KRA_REJECTED", "Quantity too large.")));
    expect(await runStockPass(refused.deps, async () => true)).toMatchObject({ failed: 1 });
    expect(refused.states).toEqual([["m1", "failed", "Quantity too large."]]);

    const away = stockDeps([move("m1", "flour")], () => Promise.reject(new LocalEtimsError("KRA_UNAVAILABLE", "Away.")));
    expect(await runStockPass(away.deps, async () => true)).toEqual({ sent: 0, failed: 0, nextRunAt: NOW + 300_000 });
    expect(away.states).toEqual([]);
  });

  it("leaves a movement recorded on another device to that device", async () => {
    const { deps, states } = stockDeps([{ ...move("m1", "flour"), kraHold: "elsewhere" }, move("m2", "flour")], async (input) => ({ ref: input.ref, status: "sent", stockMoveNumber: 1, itemCodes: [] }));
    await runStockPass(deps, async () => true);
    expect(states).toEqual([["m2", "sent", null]]);
  });

  it("touches nothing while eTIMS is off for the book", async () => {
    const { deps, states, sent } = stockDeps([move("m1", "flour")], async () => ({ ref: "", status: "", stockMoveNumber: null, itemCodes: [] }));
    await runStockPass(deps, async () => false);
    expect([states, sent]).toEqual([[], []]);
  });
});

describe("the runner", () => {
  const status = { configured: true, outbox: { queued: 0 } } as EtimsDeviceStatus;

  function runnerDeps(over: Partial<RunnerDeps> = {}) {
    const timers: number[] = [];
    const deps: RunnerDeps = {
      now: () => NOW,
      setTimer: (_run, ms) => timers.push(ms),
      clearTimer: () => {},
      bookReady: async () => true,
      etimsEnabled: vi.fn(async () => true),
      online: () => true,
      nativeHost: true,
      phone: false,
      cloudBook: () => false,
      cloudPass: async () => null,
      stock: stockDeps([], async () => ({ ref: "", status: "", stockMoveNumber: null, itemCodes: [] })).deps,
      openDocs: async () => [],
      reclaim: async () => {},
      outbox: outboxDeps().deps,
      deviceStatus: async () => status,
      retryAll: vi.fn(async () => status),
      refreshStock: () => {},
      refreshBooks: () => {},
      refreshEtims: () => {},
      fail: () => {},
      ...over,
    };
    return { deps, timers };
  }

  it("runs one pass at a time, and one more for kicks that came during it", async () => {
    let release: () => void = () => {};
    const gate = new Promise<void>((resolve) => (release = resolve));
    const bookReady = vi.fn(async () => {
      await gate;
      return false;
    });
    const { deps } = runnerDeps({ bookReady });
    const runner = createEtimsRunner(deps, () => {});
    runner.start();
    runner.start();
    runner.kick();
    runner.kick();
    release();
    await runner.idle();
    expect(bookReady).toHaveBeenCalledTimes(2);
  });

  it("comes back a second after signing, nudges the agent while it holds queued documents, and a minute after an unexpected failure", async () => {
    const queued = { configured: true, outbox: { queued: 2 } } as EtimsDeviceStatus;
    const signing = runnerDeps({ openDocs: async () => [doc(1)], deviceStatus: async () => queued, retryAll: vi.fn(async () => queued) });
    const runner = createEtimsRunner(signing.deps, () => {});
    runner.kick();
    await runner.idle();
    expect(signing.timers).toEqual([1_000]);
    expect(signing.deps.retryAll).toHaveBeenCalledTimes(1);
    expect(signing.deps.etimsEnabled).toHaveBeenCalledTimes(1);

    const broken = runnerDeps({ openDocs: () => Promise.reject(new Error("locked")) });
    const failing = createEtimsRunner(broken.deps, () => {});
    failing.kick();
    await failing.idle();
    expect(broken.timers).toEqual([60_000]);
  });

  it("sends only the documents this device queued, leaving another device's to it", async () => {
    const { deps, completed } = outboxDeps();
    const { deps: runner } = runnerDeps({ openDocs: async () => [doc(1, { kraHold: "elsewhere" }), doc(2, { kraHold: null }), doc(3)], outbox: deps });
    const running = createEtimsRunner(runner, () => {});
    running.kick();
    await running.idle();
    expect(completed).toEqual(["d2", "d3"]);
  });

  it("holds a sale its devices have not agreed on, or one another device could take over, and looks again soon", async () => {
    const { deps, completed } = outboxDeps();
    const { deps: runner, timers } = runnerDeps({ openDocs: async () => [doc(1, { kraHold: "waiting" }), doc(2, { kraHold: "stranded" })], outbox: deps });
    const running = createEtimsRunner(runner, () => {});
    running.kick();
    await running.idle();
    expect(completed).toEqual([]);
    expect(timers).toEqual([5_000]);
  });

  it("claims again a sale this device queued long ago instead of sending it, and looks again soon", async () => {
    const { deps, completed } = outboxDeps();
    const reclaimed: string[] = [];
    const { deps: runner, timers } = runnerDeps({ openDocs: async () => [doc(1, { kraHold: "reclaim" })], outbox: deps, reclaim: async (id) => void reclaimed.push(id) });
    const running = createEtimsRunner(runner, () => {});
    running.kick();
    await running.idle();
    expect([reclaimed, completed, timers]).toEqual([["d1"], [], [5_000]]);
  });

  it("does nothing and sets no timer for a book that is not ready", async () => {
    const { deps, timers } = runnerDeps({ bookReady: async () => false });
    const runner = createEtimsRunner(deps, () => {});
    runner.kick();
    await runner.idle();
    expect(timers).toEqual([]);
  });
});
