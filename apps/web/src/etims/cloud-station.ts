// The desktop as the eTIMS station of a cloud book: while the interface shows the
// book, this computer (the one holding the business's fiscal device) claims each
// of the book's open documents and has the local agent fetch, number and sign it
// from the cloud ledger under the book's access ticket. Several computers may run
// this at once; the claim decides which one issues a document.
import type { AgentClient } from "./agent";
import { receiptAnswer } from "./facade";
import { toEtimsApiError } from "./errors";
import { runOutboxPass, type DocPatch, type OutboxDoc, type OutboxPassDeps, type OutboxPassReport } from "./outbox-pass";

const NO_SIGNING_RETRY_MS = 300_000;
const LATEST_NEXT_MS = 60_000;

export interface CloudStationDeps {
  now(): number;
  online(): boolean;
  bookId: string;
  /** The book's access ticket, asked for with this computer's station proof; `force` takes a fresh one. */
  ticket(force: boolean): Promise<string>;
  canSign(ticket: string): boolean;
  heartbeat(): Promise<unknown>;
  openDocs(): Promise<OutboxDoc[]>;
  /** The document as it stands once this computer holds its claim. */
  claim(id: string): Promise<OutboxDoc>;
  update(id: string, patch: DocPatch): Promise<unknown>;
  complete: OutboxPassDeps["complete"];
  agent: Pick<AgentClient, "cloudIssue" | "cloudReceipt">;
}

export interface CloudPassReport {
  /** Null when the ticket does not carry the signing right. */
  outbox: OutboxPassReport | null;
  nextRunAt: number;
}

const isForbidden = (failure: unknown) => typeof failure === "object" && failure !== null && (failure as { code?: unknown }).code === "FORBIDDEN";

/** One station pass over the cloud book; null when offline (no timer). */
export async function runCloudStationPass(deps: CloudStationDeps): Promise<CloudPassReport | null> {
  if (!deps.online()) return null;
  const now = deps.now();
  try {
    if (!deps.canSign(await deps.ticket(false))) return { outbox: null, nextRunAt: now + NO_SIGNING_RETRY_MS };
    await deps.heartbeat();
    // The agent fetches a document by its id in the book; the outbox pass names it by its reference.
    const claimedIds = new Map<string, string>();
    const issue = async (payload: Record<string, unknown>) => {
      const ref = typeof payload.traderInvoiceNumber === "string" ? payload.traderInvoiceNumber : "";
      const docId = claimedIds.get(ref);
      if (docId === undefined) throw new Error("This document was not claimed by this computer.");
      try {
        const receipt = await deps.agent.cloudIssue({ bookId: deps.bookId, docId, ticket: await deps.ticket(false) });
        const originalRef = payload.originalTraderInvoiceNumber;
        if (receipt.delivery !== "sent" || typeof originalRef !== "string" || originalRef === "") return receiptAnswer(receipt);
        // The original's CU number is a courtesy on a credit note; its absence fails nothing.
        const original = await deps.agent.cloudReceipt(originalRef).catch(() => null);
        return receiptAnswer(receipt, original?.cuInvoiceNumber);
      } catch (failure) {
        throw toEtimsApiError(failure);
      }
    };
    const outbox = await runOutboxPass(await deps.openDocs(), {
      now: deps.now,
      postSale: issue,
      postCreditNote: issue,
      getDoc: async (ref) => {
        try {
          return receiptAnswer(await deps.agent.cloudReceipt(ref));
        } catch (failure) {
          throw toEtimsApiError(failure);
        }
      },
      update: deps.update,
      complete: deps.complete,
      claim: async (doc) => {
        const held = await deps.claim(doc.id);
        claimedIds.set(held.ref, held.id);
        return held;
      },
    });
    return { outbox, nextRunAt: Math.min(outbox.nextRunAt ?? Number.POSITIVE_INFINITY, now + LATEST_NEXT_MS) };
  } catch (failure) {
    // A refused ticket is renewed before the pass counts as failed, so the next one starts afresh.
    if (isForbidden(failure)) await deps.ticket(true).catch(() => undefined);
    throw failure;
  }
}

/** Makes this computer the book's signing station; the ticket is renewed around it so it carries the signing right. */
export async function linkCloudStation(deps: { ticket(force: boolean): Promise<string>; link(): Promise<unknown> }): Promise<unknown> {
  await deps.ticket(true);
  const status = await deps.link();
  await deps.ticket(true);
  return status;
}

/** Removes the book's signing station; the ticket is renewed so it no longer carries the signing right. */
export async function unlinkCloudStation(deps: { ticket(force: boolean): Promise<string>; unlink(): Promise<unknown> }): Promise<unknown> {
  const status = await deps.unlink();
  await deps.ticket(true);
  return status;
}
