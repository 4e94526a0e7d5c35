// The maker's sync web service (spaces, joining, tickets, members, pairings,
// snapshots) and the space's feed on the realtime backend that a ticket opens.
// A failed reply leaves as a SyncRequestError in the service's own words; the
// backend's refusal codes for a device no longer in the space leave as a
// SyncRefusal, which stops sharing.
import { isUnreachable } from "@/online/errors";
import { realtimeClientFor, type RealtimeClient } from "@/online/realtime";
import { webService, type WebService } from "@/online/web-service";
import { fromBase64, toBase64 } from "./sync-crypto";
import { SyncRefusal, type FeedPage, type FeedPart, type PushReply, type SyncBackend, type SyncClaim } from "./sync-runner";

const BASE = "/api/sync";
export const OFFLINE = "You're offline. Connect to the internet and try again.";
const FAILED = "Online request failed";
const REFUSALS = new Set(["removed", "not_member", "not_found", "unauthorized"]);
export const TICKET_RENEW_MS = 120_000;
const MIN_WATCH_MS = 60_000;

export class SyncRequestError extends Error {
  readonly status: number;
  readonly code: string | null;
  readonly retryAfterSeconds: number | null;
  constructor(message: string, status: number, code: string | null = null, retryAfterSeconds: number | null = null) {
    super(message);
    this.name = "SyncRequestError";
    this.status = status;
    this.code = code;
    this.retryAfterSeconds = retryAfterSeconds;
  }
}

export interface Ticket {
  ticket: string;
  convexUrl: string;
  expiresAt: number;
}

export interface SyncMember {
  device: string;
  label: string;
  series: string;
  lastSeenAt: string | null;
  current: boolean;
}

export interface SpaceListing {
  spaceId: string;
  wrappedKey: string;
  sealedMeta: string;
}

export interface SyncService {
  createSpace(body: { wrappedKey: string; sealedMeta: string; joinCheck: string; label: string }): Promise<{ spaceId: string; series: string }>;
  listSpaces(): Promise<SpaceListing[]>;
  join(body: { spaceId: string; proof: string; label: string }): Promise<{ spaceId: string; series: string; trimmedThrough: number }>;
  ticket(spaceId: string): Promise<Ticket>;
  members(spaceId: string): Promise<SyncMember[]>;
  removeMember(spaceId: string, device: string): Promise<boolean>;
  offerPairing(body: { spaceId: string; pairingId: string; sealed: string }): Promise<{ expiresAt: number }>;
  takePairing(pairingId: string): Promise<{ sealed: string }>;
  noteSnapshot(spaceId: string, cursor: number): Promise<void>;
}

function retryAfter(response: Response): number | null {
  const value = Number(response.headers.get("retry-after"));
  return Number.isFinite(value) && value > 0 ? value : null;
}

async function failureOf(response: Response): Promise<SyncRequestError> {
  let body: { error?: unknown; code?: unknown } = {};
  try {
    body = (await response.json()) as typeof body;
  } catch {
    // Not JSON: the status tells.
  }
  const message = typeof body.error === "string" && body.error !== "" ? body.error : FAILED;
  return new SyncRequestError(message, response.status, typeof body.code === "string" ? body.code : null, retryAfter(response));
}

export function createSyncService(service: WebService = webService): SyncService {
  async function call<T>(method: "GET" | "POST", path: string, body?: unknown): Promise<T> {
    let response: Response;
    try {
      response = await service.fetch(`${BASE}${path}`, {
        method,
        credentials: "include",
        ...(body === undefined ? {} : { headers: { "content-type": "application/json" }, body: JSON.stringify(body) }),
      });
    } catch (error) {
      if (isUnreachable(error) || error instanceof TypeError) throw new SyncRequestError(OFFLINE, 0);
      throw error;
    }
    if (!response.ok) throw await failureOf(response);
    if (response.status === 204) return undefined as T;
    return (await response.json()) as T;
  }
  return {
    createSpace: (body) => call("POST", "/space", body),
    listSpaces: async () => (await call<{ spaces: SpaceListing[] }>("GET", "/spaces")).spaces ?? [],
    join: (body) => call("POST", "/join", body),
    ticket: (spaceId) => call("POST", "/ticket", { spaceId }),
    members: async (spaceId) => (await call<{ members: SyncMember[] }>("GET", `/members?spaceId=${encodeURIComponent(spaceId)}`)).members ?? [],
    removeMember: async (spaceId, device) => (await call<{ removed: boolean }>("POST", "/members/remove", { spaceId, device })).removed === true,
    offerPairing: (body) => call("POST", "/pairing", body),
    takePairing: (pairingId) => call("POST", "/pairing/take", { pairingId }),
    noteSnapshot: async (spaceId, cursor) => {
      await call("POST", "/snapshot", { spaceId, cursor });
    },
  };
}

export const syncService: SyncService = createSyncService();

// ---- the realtime backend ---------------------------------------------------

class BackendError extends Error {
  constructor(
    message: string,
    readonly code: string,
  ) {
    super(message);
  }
}

interface WirePart extends Omit<FeedPart, "bytes"> {
  bytes: string;
}

function readPage(value: unknown): FeedPage {
  const page = value as { parts?: WirePart[]; head?: number; trimmedThrough?: number } | null;
  return {
    parts: (page?.parts ?? []).map((part) => ({ ...part, bytes: fromBase64(part.bytes) })),
    head: page?.head ?? 0,
    trimmedThrough: page?.trimmedThrough ?? 0,
  };
}

export interface BackendDeps {
  spaceId: string;
  service?: SyncService;
  fetch?: typeof fetch;
  realtime?: (address: string) => RealtimeClient;
  now?: () => number;
}

export function createSyncBackend(deps: BackendDeps): SyncBackend {
  const service = deps.service ?? syncService;
  const send = deps.fetch ?? ((input: RequestInfo | URL, init?: RequestInit) => globalThis.fetch(input, init));
  const realtime = deps.realtime ?? ((address: string) => realtimeClientFor(address));
  const now = deps.now ?? Date.now;
  let ticket: Ticket | null = null;
  let closed = false;

  async function freshTicket(renew = false): Promise<Ticket> {
    if (renew || !ticket || ticket.expiresAt - now() < TICKET_RENEW_MS) {
      try {
        ticket = await service.ticket(deps.spaceId);
      } catch (error) {
        if (error instanceof SyncRequestError && error.code && REFUSALS.has(error.code)) throw new SyncRefusal(error.code);
        throw error;
      }
    }
    return ticket;
  }

  async function once(kind: "mutation" | "query", name: string, args: Record<string, unknown>, held: Ticket): Promise<unknown> {
    const response = await send(`${held.convexUrl.replace(/\/+$/, "")}/${kind}`, {
      method: "POST",
      headers: { "content-type": "application/json" },
      credentials: "omit",
      body: JSON.stringify({ name, args: { ...args, ticket: held.ticket } }),
    });
    const body = (await response.json().catch(() => ({}))) as { value?: unknown; code?: unknown; error?: unknown };
    if (response.ok) return body.value;
    const code = typeof body.code === "string" ? body.code : typeof body.error === "string" ? body.error : "";
    if (REFUSALS.has(code)) throw new SyncRefusal(code);
    throw new BackendError(typeof body.error === "string" ? body.error : FAILED, code);
  }

  async function call(kind: "mutation" | "query", name: string, args: Record<string, unknown>): Promise<unknown> {
    try {
      return await once(kind, name, args, await freshTicket());
    } catch (error) {
      if (!(error instanceof BackendError) || (error.code !== "ticket_invalid" && error.message !== "ticket_invalid")) throw error;
      return once(kind, name, args, await freshTicket(true));
    }
  }

  return {
    async push(batch) {
      const reply = (await call("mutation", "sync:push", {
        batchId: batch.batchId,
        parts: batch.parts.map((part) => toBase64(part)),
        claims: batch.claims satisfies SyncClaim[],
        resolver: batch.resolver,
      })) as Partial<PushReply> | null;
      return { ok: reply?.ok === true, conflicts: Array.isArray(reply?.conflicts) ? reply.conflicts : [] };
    },
    since: async (cursor) => readPage(await call("query", "sync:since", { cursor })),
    ack: (cursor) => call("mutation", "sync:ack", { cursor }),
    watch(cursor, onPage, onError) {
      let end: (() => void) | null = null;
      let renewal: ReturnType<typeof setTimeout> | null = null;
      let ended = false;
      let retried = false;
      const stopAll = () => {
        ended = true;
        end?.();
        if (renewal) clearTimeout(renewal);
      };
      const open = (renew: boolean) => {
        void freshTicket(renew).then(
          (held) => {
            if (ended || closed) return;
            end?.();
            end = realtime(held.convexUrl).subscribe("sync:since", { ticket: held.ticket, cursor }, {
              onUpdate: (update) => {
                retried = false;
                onPage(readPage(update));
              },
              onError: (error) => {
                if (ended) return;
                // A stream refused for its ticket is opened again once with a fresh one.
                const status = (error as { cause?: { status?: number } })?.cause?.status;
                if (status === 401 && !retried) {
                  retried = true;
                  open(true);
                } else onError(error);
              },
            });
            if (renewal) clearTimeout(renewal);
            renewal = setTimeout(() => open(true), Math.max(MIN_WATCH_MS, held.expiresAt - now() - TICKET_RENEW_MS));
          },
          (error) => {
            if (!ended) onError(error);
          },
        );
      };
      open(false);
      return stopAll;
    },
    close() {
      closed = true;
    },
  };
}
