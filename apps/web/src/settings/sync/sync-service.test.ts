// @vitest-environment node
// The web service's failures in its own words, and the feed's tickets: reused
// while they last, renewed near their end, fetched again once on
// "ticket_invalid", and the refusal codes of a removed device.
import { describe, expect, it } from "vitest";
import type { WebService } from "@/online/web-service";
import { SyncRefusal } from "./sync-runner";
import { OFFLINE, SyncRequestError, createSyncBackend, createSyncService, type SyncService, type Ticket } from "./sync-service";

const json = (status: number, body: unknown, headers: Record<string, string> = {}) =>
  new Response(JSON.stringify(body), { status, headers: { "content-type": "application/json", ...headers } });

function serviceAnswering(answer: () => Promise<Response>): WebService {
  return { fetch: async () => answer() } as unknown as WebService;
}

describe("the web service's replies", () => {
  it.each([
    ["a refusal with its words", () => Promise.resolve(json(403, { error: "This device can't join these books.", code: "unauthorized" }, { "retry-after": "30" })), "This device can't join these books.", 403, "unauthorized", 30],
    ["a failure that is not JSON", () => Promise.resolve(new Response("bad gateway", { status: 502 })), "Online request failed", 502, null, null],
    ["no connection", () => Promise.reject(new TypeError("Failed to fetch")), OFFLINE, 0, null, null],
  ])("%s", async (_name, answer, message, status, code, retryAfterSeconds) => {
    const service = createSyncService(serviceAnswering(answer));
    const failure = await service.join({ spaceId: "sp", proof: "p", label: "l" }).catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(SyncRequestError);
    expect(failure).toMatchObject({ message, status, code, retryAfterSeconds });
  });
});

describe("the feed's tickets", () => {
  function setUp(replies: ((ticket: string) => Response)[], ticketLifeMs = 600_000) {
    let now = 1_000_000;
    let issued = 0;
    const seen: string[] = [];
    const service = {
      ticket: async (): Promise<Ticket> => {
        issued += 1;
        return { ticket: `t${issued}`, convexUrl: "https://rt.example/rt", expiresAt: now + ticketLifeMs };
      },
    } as unknown as SyncService;
    const fetch = async (_url: RequestInfo | URL, init?: RequestInit) => {
      const { args } = JSON.parse(String(init?.body)) as { args: { ticket: string } };
      seen.push(args.ticket);
      return (replies.shift() ?? (() => json(200, { value: null })))(args.ticket);
    };
    const backend = createSyncBackend({ spaceId: "sp", service, fetch: fetch as typeof globalThis.fetch, now: () => now });
    return { backend, seen, advance: (ms: number) => (now += ms), issued: () => issued };
  }

  it("reuses a ticket, renews it when less than two minutes remain, and asks again once when it is refused", async () => {
    const { backend, seen, advance } = setUp([]);
    await backend.ack(1);
    await backend.ack(2);
    advance(600_000 - 119_000);
    await backend.ack(3);
    expect(seen).toEqual(["t1", "t1", "t2"]);

    const refused = setUp([() => json(401, { code: "ticket_invalid", error: "ticket_invalid" }), () => json(200, { value: { ok: true, conflicts: [] } })]);
    expect(await refused.backend.push({ batchId: "b", parts: [new Uint8Array([1])], claims: [], resolver: 6 })).toEqual({ ok: true, conflicts: [] });
    expect(refused.seen).toEqual(["t1", "t2"]);

    const twice = setUp([() => json(401, { code: "ticket_invalid" }), () => json(401, { code: "ticket_invalid" })]);
    await expect(twice.backend.ack(1)).rejects.toThrow();
    expect(twice.seen).toHaveLength(2);
  });

  it.each(["removed", "not_member", "not_found", "unauthorized"])("'%s' stops sharing as a refusal", async (code) => {
    const { backend } = setUp([() => json(403, { code, error: "No." })]);
    await expect(backend.since(0)).rejects.toBeInstanceOf(SyncRefusal);
  });

  it("reads a page's parts back into bytes", async () => {
    const { backend } = setUp([() => json(200, { value: { parts: [{ seq: 1, batchId: "b", part: 0, parts: 1, bytes: "AQID", claims: [], resolver: 6 }], head: 1, trimmedThrough: 0 } })]);
    const page = await backend.since(0);
    expect([...page.parts[0]!.bytes]).toEqual([1, 2, 3]);
    expect([page.head, page.trimmedThrough]).toEqual([1, 0]);
  });
});
