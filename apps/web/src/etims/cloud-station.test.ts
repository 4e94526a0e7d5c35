import { describe, expect, it, vi } from "vitest";
import { DbError } from "@/base/db-error";
import { createAgentClient } from "./agent";
import type { Delivery, EtimsReceiptDto } from "./agent-records";
import { linkCloudStation, runCloudStationPass, unlinkCloudStation, type CloudStationDeps } from "./cloud-station";
import type { DocPatch, OutboxDoc } from "./outbox-pass";
import { createEtimsRunner, type RunnerDeps } from "./runner";

const NOW = Date.parse("2026-05-20T07:00:00Z");
const iso = (ms: number) => new Date(NOW + ms).toISOString();
const ref = (n: number) => `cloud_${String(n).repeat(40).slice(0, 40)}`;

function doc(seq: number, over: Partial<OutboxDoc> = {}): OutboxDoc {
  return { id: `doc-${seq}`, ref: ref(seq), kind: "sale", invoiceId: `inv${seq}`, seq, state: "pending_etims", payload: { traderInvoiceNumber: ref(seq) }, attempts: 0, nextAttemptAt: null, errorCode: null, error: null, ...over };
}

const receipt = (docRef: string, delivery: Delivery = "sent", error: string | null = null) => ({ ref: docRef, kind: "sale", cuInvoiceNumber: `KRACU0100000001/${docRef.slice(-2)}`, curRcptNo: 1, totRcptNo: 1, invcNo: 1, sdcId: "KRACU0100000001", rcptSign: "SIGN", intrlData: "DATA", qrUrl: "https://etims.example/q", receiptDateTime: "20260520100000", taxSummary: [], delivery, error }) as unknown as EtimsReceiptDto;

/** A station over a scripted agent host: `host` answers each command, `claims` stands in for the book's claim. */
function station(over: { host?: (command: string, body: Record<string, unknown>) => unknown; claim?: (id: string, docs: Map<string, OutboxDoc>) => OutboxDoc; docs?: OutboxDoc[]; ticketText?: string } & Partial<Omit<CloudStationDeps, "claim">> = {}) {
  const calls: [string, Record<string, unknown>][] = [];
  const patches: [string, DocPatch][] = [];
  const completed: [string, string][] = [];
  const byId = new Map((over.docs ?? []).map((d) => [d.id, d]));
  const host = over.host ?? ((command: string, body: Record<string, unknown>) => receipt(command === "etims_cloud_issue" ? byId.get(String(body.docId))!.ref : String(body.ref)));
  const agent = createAgentClient(async (command, body = {}) => {
    calls.push([command, body]);
    return host(command, body);
  });
  const ticket = vi.fn(async () => over.ticketText ?? "signing-ticket");
  const deps: CloudStationDeps = {
    now: () => NOW,
    online: () => true,
    bookId: "book-1",
    ticket,
    canSign: (t) => t === "signing-ticket",
    heartbeat: vi.fn(async () => ({})),
    openDocs: async () => [...byId.values()],
    update: async (id, patch) => void patches.push([id, patch]),
    complete: async (id, done) => void completed.push([id, done.signed.invoiceNumber]),
    agent,
    ...(over.online ? { online: over.online } : {}),
    ...(over.heartbeat ? { heartbeat: over.heartbeat } : {}),
    claim: async (id) => (over.claim ? over.claim(id, byId) : byId.get(id)!),
  };
  return { deps, calls, patches, completed, ticket };
}

describe("the cloud station pass", () => {
  it("claims each open document and has the agent issue it under the book's ticket, storing the signed receipt", async () => {
    const credit = doc(2, { kind: "credit_note", payload: { traderInvoiceNumber: ref(2), originalTraderInvoiceNumber: ref(1) } });
    const { deps, calls, completed } = station({ docs: [credit, doc(1)] });
    const report = await runCloudStationPass(deps);
    expect(deps.heartbeat).toHaveBeenCalledTimes(1);
    expect(calls).toEqual([
      ["etims_cloud_issue", { bookId: "book-1", docId: "doc-1", ticket: "signing-ticket" }],
      ["etims_cloud_issue", { bookId: "book-1", docId: "doc-2", ticket: "signing-ticket" }],
      ["etims_cloud_receipt", { ref: ref(1) }],
    ]);
    expect(completed).toEqual([["doc-1", "KRACU0100000001/11"], ["doc-2", "KRACU0100000001/22"]]);
    expect(report).toEqual({ outbox: expect.objectContaining({ sent: 2, signed: 2 }), nextRunAt: NOW + 60_000 });
  });

  it("issues the document as the claim answers it, skips one another station finished, and counts a claim held elsewhere as a network failure", async () => {
    const renamed = doc(1, { ref: ref(7), payload: { traderInvoiceNumber: ref(7) } });
    const { deps, calls, patches, completed } = station({
      docs: [doc(1), doc(2), doc(3, { state: "PENDING", attempts: 1 })],
      claim: (id) => {
        if (id === "doc-1") return renamed;
        if (id === "doc-2") return doc(2, { state: "COMPLETED" });
        throw new DbError("Another computer is signing this document.", "CONFLICT");
      },
      host: (_command, body) => receipt(String(body.ref ?? ref(7))),
    });
    const report = await runCloudStationPass(deps);
    expect(calls).toEqual([["etims_cloud_issue", { bookId: "book-1", docId: "doc-1", ticket: "signing-ticket" }]]);
    expect(completed).toEqual([["doc-1", "KRACU0100000001/77"]]);
    expect(patches).toEqual([["doc-3", { attempts: 2, nextAttemptAt: iso(80_000), errorCode: "network", error: "Another computer is signing this document." }]]);
    expect(report?.nextRunAt).toBe(NOW + 60_000);
  });

  it("lets an agent failure steer the document as on a local book: a refusal fails it, KRA away backs it off", async () => {
    const { deps, patches } = station({
      docs: [doc(1), doc(2)],
      host: (_command, body) => {
        throw body.docId === "doc-1" ? { code: "KRA_REJECTED", message: "Bad TIN." } : { code: "KRA_UNAVAILABLE", message: "Away." };
      },
    });
    const report = await runCloudStationPass(deps);
    expect(patches).toEqual([
      ["doc-1", { state: "FAILED", errorCode: "rejected", error: "Bad TIN.", nextAttemptAt: null }],
      ["doc-2", { attempts: 1, nextAttemptAt: iso(30_000), errorCode: "upstream", error: "Away." }],
    ]);
    expect(report?.nextRunAt).toBe(NOW + 30_000);
  });

  it("stores a signature only for what KRA took: a refused receipt fails its document, one still on its way is asked for again", async () => {
    const { deps, patches, completed } = station({
      docs: [doc(1), doc(2)],
      host: (_command, body) => (body.docId === "doc-1" ? receipt(ref(1), "rejected", "KRA did not accept the customer's PIN.") : receipt(ref(2), "queued")),
    });
    await runCloudStationPass(deps);
    expect(completed).toEqual([]);
    expect(patches).toEqual([
      ["doc-1", { state: "FAILED", errorCode: "rejected", error: "KRA did not accept the customer's PIN.", nextAttemptAt: null }],
      ["doc-2", { state: "PENDING", attempts: 0, nextAttemptAt: iso(20_000), errorCode: null, error: null }],
    ]);
  });

  it("sends nothing with a ticket that lacks the signing right and looks again after 5 min; offline it does nothing", async () => {
    const unsigned = station({ docs: [doc(1)], ticketText: "member-ticket" });
    expect(await runCloudStationPass(unsigned.deps)).toEqual({ outbox: null, nextRunAt: NOW + 300_000 });
    expect([unsigned.calls, vi.mocked(unsigned.deps.heartbeat).mock.calls]).toEqual([[], []]);

    const offline = station({ docs: [doc(1)], online: () => false });
    expect(await runCloudStationPass(offline.deps)).toBeNull();
    expect(offline.ticket).not.toHaveBeenCalled();
  });

  it("renews the ticket when the book refuses it, then fails the pass so the runner tries again in a minute", async () => {
    const forbidden = new DbError("You don't have access to this.", "FORBIDDEN");
    const { deps, ticket } = station({ docs: [doc(1)], heartbeat: () => Promise.reject(forbidden) });
    await expect(runCloudStationPass(deps)).rejects.toBe(forbidden);
    expect(ticket.mock.calls).toEqual([[false], [true]]);

    const timers: number[] = [];
    const runner = createEtimsRunner(runnerDeps({ cloudPass: () => runCloudStationPass(deps), setTimer: (_run, ms) => timers.push(ms) }), () => {});
    runner.kick();
    await runner.idle();
    expect(timers).toEqual([60_000]);
  });
});

function runnerDeps(over: Partial<RunnerDeps> = {}): RunnerDeps {
  return {
    now: () => NOW,
    setTimer: () => 0,
    clearTimer: () => {},
    bookReady: async () => true,
    etimsEnabled: async () => true,
    online: () => true,
    nativeHost: true,
    phone: false,
    cloudBook: () => true,
    cloudPass: async () => null,
    stock: {} as RunnerDeps["stock"],
    openDocs: async () => [],
    reclaim: async () => {},
    outbox: {} as RunnerDeps["outbox"],
    deviceStatus: async () => ({}) as never,
    retryAll: async () => ({}) as never,
    refreshStock: () => {},
    refreshBooks: () => {},
    refreshEtims: () => {},
    fail: () => {},
    ...over,
  };
}

describe("the runner on a cloud book", () => {
  it.each([
    ["a computer's native host serves as the station", true, false, 2],
    ["a phone never does", true, true, 0],
    ["nor does a browser", false, false, 0],
  ])("%s", async (_name, nativeHost, phone, passes) => {
    const cloudPass = vi.fn(async () => ({ outbox: null, nextRunAt: NOW + 300_000 }));
    const bookReady = vi.fn(async () => true);
    const listen = vi.fn();
    const runner = createEtimsRunner(runnerDeps({ nativeHost, phone, cloudPass, bookReady }), listen);
    runner.start();
    runner.kick();
    await runner.idle();
    // The start's own pass and the one the kick during it asked for.
    expect([cloudPass.mock.calls.length, listen.mock.calls.length, bookReady.mock.calls.length]).toEqual([passes, Math.min(passes, 1), 0]);
  });
});

describe("linking this computer as the station", () => {
  it("renews the ticket around linking and after unlinking", async () => {
    const steps: string[] = [];
    const ticket = async (force: boolean) => {
      steps.push(`ticket ${force}`);
      return "t";
    };
    await linkCloudStation({ ticket, link: async () => steps.push("link") });
    await unlinkCloudStation({ ticket, unlink: async () => steps.push("unlink") });
    expect(steps).toEqual(["ticket true", "link", "ticket true", "unlink", "ticket true"]);
  });
});
