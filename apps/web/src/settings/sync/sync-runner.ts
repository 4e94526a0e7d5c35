// The sync runner of one open book: drains the outbox into sealed batches and
// pushes them to the space's feed, follows the feed and applies what the other
// devices pushed, and keeps the status. Every piece of work runs in one queue,
// one job after another, so a drain and a received page never call the engine
// at once; a failed job is shown and the queue goes on.
import type { SyncConflictRow } from "@/page/sync-conflicts";
import { joinBytes } from "@/base/join-bytes";
import { DbError } from "@/base/db-error";
import { encodeDbArgs } from "@/base/value-encoding";
import { type BatchContext, openBatch, sealBatch, sha256Base64Url, splitParts } from "./sync-crypto";
import { SYNC_MESSAGES, type StatusStore } from "@/page/sync-status";
import type { SpaceMember } from "./space-members";

export const READ_BUDGET = 393_216;
export const PART_BYTES = 524_288;
export const MAX_PARTS = 8;
export const MAX_PUSH_ATTEMPTS = 8;
export const HELD_RETRY_MS = 15_000;
export const MAX_CATCH_UP_PAGES = 10_000;
export const DIGEST_LENGTH = 22;

export interface SyncStateValue {
  v: number;
  spaceId: string;
  businessId: string;
  node: string;
  series: string;
  cursor: number;
}

export interface SyncInfo {
  state: SyncStateValue | null;
  pending: number;
  conflicts: number;
}

export interface SyncClaim {
  claimId: string;
  key: string | null;
  base: string;
  earliest?: number | null;
  lock?: boolean;
}

export interface SyncOp {
  hlc: string;
  [field: string]: unknown;
}

export interface SyncBatch {
  through: number;
  ops: SyncOp[];
  claims: SyncClaim[];
  resolver: number;
}

export interface FeedPart {
  seq: number;
  batchId: string;
  part: number;
  parts: number;
  bytes: Uint8Array;
  claims?: SyncClaim[];
  resolver?: number;
}

export interface FeedPage {
  parts: FeedPart[];
  head: number;
  trimmedThrough: number;
}

export interface PushReply {
  ok: boolean;
  conflicts: { reserved?: boolean }[];
}

/** The engine methods the runner calls. */
export interface SyncEngine {
  syncInfo(): Promise<SyncInfo>;
  syncRead(budget: number): Promise<SyncBatch | null>;
  syncAck(through: number): Promise<unknown>;
  syncApply(incoming: { ops: unknown[]; claims: SyncClaim[]; cursor: number; resolver: number; members?: SpaceMember[] }): Promise<{ applied: number }>;
  /** How many pending claims stand and how many lost (and were undone) in this ruling. */
  syncRule(): Promise<{ kept: number; lost: number }>;
}

/** One open conflict: what sync undid or skipped on this device. */
export type SyncConflict = SyncConflictRow;

/** One change that stayed on one device, with why. */
export interface SyncReject {
  at: string;
  tbl: string;
  op: string;
  error: string;
}

/** The space's feed on the realtime backend (tickets are the backend's own business). */
export interface SyncBackend {
  push(batch: { batchId: string; parts: Uint8Array[]; claims: SyncClaim[]; resolver: number }): Promise<PushReply>;
  since(cursor: number): Promise<FeedPage>;
  ack(cursor: number): Promise<unknown>;
  /** Follows the feed after `cursor`; answers its end. */
  watch(cursor: number, onPage: (page: FeedPage) => void, onError: (error: unknown) => void): () => void;
  close(): void;
}

/** The service or backend no longer lets this device share: it was removed. */
export class SyncRefusal extends Error {
  readonly code: string;
  constructor(code: string, message: string = SYNC_MESSAGES.removed) {
    super(message);
    this.name = "SyncRefusal";
    this.code = code;
  }
}

class UnreadBatch extends Error {}

export interface RunnerDeps {
  engine: SyncEngine;
  backend: SyncBackend;
  key: Uint8Array;
  state: SyncStateValue;
  status: StatusStore;
  /** The screens' data changed under them. */
  refresh: () => void;
  online?: () => boolean;
  now?: () => Date;
  /** The engine can apply other devices' changes; without it the runner only sends. */
  receives?: boolean;
  /**
   * The space's members, handed with every set so a peer's approval step is
   * judged by who may take it; none when the list cannot be read.
   */
  members?: () => Promise<SpaceMember[] | undefined>;
}

export interface SyncRunner {
  start(): void;
  /** Queues a drain of the outbox. */
  flush(): Promise<void>;
  stop(): void;
  readonly stopped: boolean;
  /** Where the feed was applied up to, for tests and the settle. */
  readonly cursor: number;
}

/** The batch's digest: ties its id to the claims and resolver it travels with. */
export function batchDigest(claims: readonly SyncClaim[], resolver: number): Promise<string> {
  const listed = claims.map((c) => [c.claimId, c.key ?? null, c.base, c.earliest ?? null, c.lock === true]);
  return sha256Base64Url(JSON.stringify([resolver, listed])).then((digest) => digest.slice(0, DIGEST_LENGTH));
}

export async function batchIdOf(batch: Pick<SyncBatch, "ops" | "claims" | "resolver">): Promise<string> {
  const dashed = (hlc: string) => hlc.replace(/\./g, "-");
  const first = dashed(batch.ops[0]!.hlc);
  const last = dashed(batch.ops[batch.ops.length - 1]!.hlc).slice(0, 22);
  return `${first}-${last}-${await batchDigest(batch.claims, batch.resolver)}`;
}

async function batchIdMatches(batchId: string, claims: readonly SyncClaim[], resolver: number): Promise<boolean> {
  if (batchId.length <= DIGEST_LENGTH || batchId[batchId.length - DIGEST_LENGTH - 1] !== "-") return false;
  return batchId.slice(-DIGEST_LENGTH) === (await batchDigest(claims, resolver));
}

export function createSyncRunner(deps: RunnerDeps): SyncRunner {
  const { engine, backend, key, state, status } = deps;
  const online = deps.online ?? (() => navigator.onLine);
  const now = deps.now ?? (() => new Date());
  // A list that cannot be read hands none: the engine then knows only the
  // device owner and the list it took last.
  const readMembers = async (): Promise<SpaceMember[] | undefined> => {
    try {
      return (await deps.members?.()) ?? undefined;
    } catch {
      return undefined;
    }
  };
  let cursor = state.cursor;
  let greatestHead = 0;
  let stopped = false;
  let queue: Promise<void> = Promise.resolve();
  let held: ReturnType<typeof setTimeout> | null = null;
  let endWatch: (() => void) | null = null;
  const buffer: FeedPart[] = [];

  const context = (batchId: string): BatchContext => ({ businessId: state.businessId, spaceId: state.spaceId, batchId });

  function stop(): void {
    stopped = true;
    if (held) clearTimeout(held);
    held = null;
    endWatch?.();
    endWatch = null;
    backend.close();
  }

  function fail(error: unknown): void {
    if (error instanceof SyncRefusal) {
      status.set({ phase: "paused", message: error.message, reason: "removed" });
      stop();
    } else if (error instanceof DbError && error.code === "SYNC_OUTDATED") {
      status.set({ phase: "paused", message: SYNC_MESSAGES.outdated, reason: "outdated" });
      stop();
    } else if (error instanceof DbError && error.code === "SYNC_INVALID") {
      status.set({ phase: "error", message: SYNC_MESSAGES.unread, reason: "unread" });
      stop();
    } else if (!online()) {
      status.set({ phase: "offline", message: SYNC_MESSAGES.offline });
    } else {
      status.set({ phase: "error", message: error instanceof Error ? error.message : String(error) });
    }
  }

  function enqueue(job: () => Promise<void>): Promise<void> {
    queue = queue.then(() => (stopped ? undefined : job().catch(fail)));
    return queue;
  }

  async function settle(): Promise<void> {
    const info = await engine.syncInfo();
    if (info.state) cursor = Math.max(cursor, info.state.cursor);
    const conflicts = typeof info.conflicts === "number" ? info.conflicts : 0;
    if (info.pending === 0 && cursor >= greatestHead) {
      status.set({ phase: "synced", message: SYNC_MESSAGES.synced, pending: 0, lastSyncedAt: now().toISOString(), reason: null, conflicts });
    } else {
      status.set({ pending: info.pending, conflicts });
    }
  }

  function unread(): false {
    status.set({ phase: "error", message: SYNC_MESSAGES.unread, reason: "unread" });
    stop();
    return false;
  }

  /** Applies what the page completes; false when it could not be applied. */
  async function applyPage(page: FeedPage): Promise<boolean> {
    if (stopped) return false;
    greatestHead = Math.max(greatestHead, page.head);
    if (page.trimmedThrough > cursor) {
      status.set({ phase: "error", message: SYNC_MESSAGES.stale, reason: "stale" });
      stop();
      return false;
    }
    for (const part of page.parts) {
      if (part.seq > cursor && !buffer.some((held) => held.seq === part.seq)) buffer.push(part);
    }
    buffer.sort((a, b) => a.seq - b.seq);
    let applied = 0;
    let members: SpaceMember[] | undefined | null = null;
    while (buffer.length > 0 && buffer.length >= buffer[0]!.parts) {
      // A later part at the front while the feed's next positions are still on
      // their way (parts out of order) waits for them rather than reading as a gap.
      if (buffer[0]!.part !== 0 && buffer[0]!.seq > cursor + 1) break;
      const front = buffer.slice(0, buffer[0]!.parts);
      const head = front[0]!;
      try {
        const whole = front.every((p, i) => p.part === i && p.batchId === head.batchId && p.parts === front.length);
        if (!whole || !Array.isArray(head.claims) || typeof head.resolver !== "number") throw new UnreadBatch();
        if (!(await batchIdMatches(head.batchId, head.claims, head.resolver))) throw new UnreadBatch();
        const payload = (await openBatch(key, context(head.batchId), joinBytes(front.map((p) => p.bytes)))) as { v?: unknown; ops?: unknown };
        if (payload?.v !== 1 || !Array.isArray(payload.ops)) throw new UnreadBatch();
        status.set({ phase: "syncing", message: SYNC_MESSAGES.syncing });
        const last = front[front.length - 1]!.seq;
        if (members === null) members = await readMembers();
        const result = await engine.syncApply({
          ops: payload.ops,
          claims: head.claims,
          cursor: last,
          resolver: head.resolver,
          ...(members ? { members } : {}),
        });
        cursor = last;
        buffer.splice(0, front.length);
        applied += 1;
        if (result.applied !== 0) deps.refresh();
      } catch (error) {
        if (error instanceof DbError || error instanceof SyncRefusal) throw error;
        return unread();
      }
    }
    if (applied > 0) await backend.ack(cursor).catch(() => undefined);
    return true;
  }

  async function catchUp(): Promise<void> {
    for (let read = 0; read < MAX_CATCH_UP_PAGES && !stopped; read += 1) {
      const before = cursor;
      const page = await backend.since(cursor);
      if (!(await applyPage(page))) return;
      if (cursor >= page.head || cursor === before) return;
    }
  }

  function scheduleHeld(): void {
    status.set({ message: SYNC_MESSAGES.held });
    if (held) return;
    held = setTimeout(() => {
      held = null;
      void runner.flush();
    }, HELD_RETRY_MS);
  }

  async function drain(): Promise<void> {
    let attempts = 0;
    for (;;) {
      const batch = stopped ? null : await engine.syncRead(READ_BUDGET);
      if (!batch || stopped) return settle();
      if (batch.ops.length === 0) {
        await engine.syncAck(batch.through);
        continue;
      }
      status.set({ phase: "syncing", message: SYNC_MESSAGES.syncing });
      const batchId = await batchIdOf(batch);
      // The engine client hands a row's file bytes back as a byte array; they travel as
      // the engine wrote them, a list of numbers, not as the index-keyed object that
      // JSON makes of a byte array (several times the size, and no bytes at the other end).
      const [ops] = encodeDbArgs([batch.ops]);
      const sealed = await sealBatch(key, context(batchId), { v: 1, node: state.node, ops });
      const parts = splitParts(sealed, PART_BYTES);
      if (parts.length > MAX_PARTS) {
        status.set({ phase: "error", message: SYNC_MESSAGES.tooLarge, reason: "unread" });
        return;
      }
      const reply = await backend.push({ batchId, parts, claims: batch.claims, resolver: batch.resolver });
      if (reply.ok) {
        await engine.syncAck(batch.through);
        continue;
      }
      attempts += 1;
      const allReserved = reply.conflicts.length > 0 && reply.conflicts.every((c) => c.reserved === true);
      if (attempts > MAX_PUSH_ATTEMPTS || allReserved) return scheduleHeld();
      await catchUp();
      if (stopped) return;
      const ruled = await engine.syncRule();
      if (ruled.lost > 0) deps.refresh();
    }
  }

  function watch(): void {
    endWatch?.();
    endWatch = backend.watch(
      cursor,
      (page) => {
        void enqueue(async () => {
          const before = cursor;
          if (!(await applyPage(page))) return;
          await settle();
          if (cursor !== before && !stopped) watch();
        });
      },
      (error) => {
        void enqueue(async () => {
          throw error;
        });
      },
    );
  }

  const runner: SyncRunner = {
    start() {
      if (stopped) return;
      if (deps.receives !== false) watch();
      void runner.flush();
    },
    flush: () => enqueue(drain),
    stop,
    get stopped() {
      return stopped;
    },
    get cursor() {
      return cursor;
    },
  };
  return runner;
}
