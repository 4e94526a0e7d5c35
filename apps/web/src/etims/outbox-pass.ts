// Moves the book's open fiscal documents on, in queue order: an unsent one is handed
// to the eTIMS service for signing, a handed-over one is asked for again, and each
// keeps its state, attempt count and next attempt in the books. Unsent documents
// go strictly in order: the first that must wait holds back every later one.
import type { DocAnswer, SignedReceipt } from "./facade";
import { EtimsApiError, HALTING_WORDS, PASSING_WORDS, toEtimsApiError } from "./errors";

export type KraHold = "waiting" | "elsewhere" | "stranded" | "reclaim";

export type DocState = "pending_etims" | "PENDING" | "SUBMITTED" | "COMPLETED" | "FAILED";

export interface OutboxDoc {
  id: string;
  ref: string;
  kind: string;
  invoiceId: string;
  seq: number;
  state: DocState;
  payload: Record<string, unknown>;
  attempts: number;
  nextAttemptAt: string | null;
  errorCode: string | null;
  error: string | null;
  offlineUrl?: string | null;
  /**
   * Why this device does not send it, so KRA takes it once: "waiting" until the book's other
   * devices agree this device queued it first, "elsewhere" while another device sends it,
   * "stranded" when that device has not been seen for a long time and this one may take it over,
   * "reclaim" when this device queued it so long ago that another may have taken it over since.
   */
  kraHold?: KraHold | null;
}

export type DocPatch = Partial<Pick<OutboxDoc, "state" | "ref" | "payload" | "attempts" | "nextAttemptAt" | "errorCode" | "error" | "offlineUrl">>;

export interface OutboxPassDeps {
  now(): number;
  postSale(payload: Record<string, unknown>): Promise<DocAnswer>;
  postCreditNote(payload: Record<string, unknown>): Promise<DocAnswer>;
  getDoc(ref: string): Promise<DocAnswer>;
  update(id: string, patch: DocPatch): Promise<unknown>;
  complete(id: string, done: { signed: SignedReceipt; offlineUrl: string | null }): Promise<unknown>;
  /** Where documents are claimed (a cloud book's station): the document as it now stands. */
  claim?(doc: OutboxDoc): Promise<OutboxDoc>;
}

export interface OutboxPassReport {
  sent: number;
  signed: number;
  failed: number;
  halted: string | null;
  nextRunAt: number | null;
}

const MINUTE = 60_000;
export const HALT_WAIT_MS = 30 * MINUTE;
const REFUSED = "KRA didn't accept this document.";
const REF_MAX = 50;

/** The wait after the n-th failed send: 30 s doubling, at most an hour. */
export const sendBackoffMs = (n: number) => Math.min(30_000 * 2 ** Math.max(0, n - 1), 60 * MINUTE);
/** The wait before asking again for a handed-over document. */
export const checkBackoffMs = (state: DocState, n: number) => (state === "SUBMITTED" ? 30 * MINUTE : Math.min(20_000 * 2 ** n, 10 * MINUTE));

export function isDue(doc: Pick<OutboxDoc, "nextAttemptAt">, now: number): boolean {
  if (doc.nextAttemptAt === null) return true;
  const at = Date.parse(doc.nextAttemptAt);
  return !Number.isFinite(at) || at <= now;
}

/** A re-sent sale's next reference: the invoice id, "-r" and one more than before (2 at first). */
export function renewedRef(invoiceId: string, oldRef: string): string {
  const match = /-r(\d+)$/.exec(oldRef);
  const next = match ? Number(match[1]) + 1 : 2;
  return `${invoiceId}-r${next}`.slice(0, REF_MAX);
}

type Mode = "send" | "check" | "duplicate";

export async function runOutboxPass(docs: readonly OutboxDoc[], deps: OutboxPassDeps): Promise<OutboxPassReport> {
  const report: OutboxPassReport = { sent: 0, signed: 0, failed: 0, halted: null, nextRunAt: null };
  const now = deps.now();
  const at = (ms: number) => new Date(now + ms).toISOString();
  // Documents kept or patched this pass, as they then stand, for the next time.
  const touched: { state: DocState; nextAttemptAt: string | null }[] = [];
  const patch = async (doc: OutboxDoc, changes: DocPatch) => {
    await deps.update(doc.id, changes);
    touched.push({ state: changes.state ?? doc.state, nextAttemptAt: changes.nextAttemptAt !== undefined ? changes.nextAttemptAt : doc.nextAttemptAt });
  };
  const failDoc = async (doc: OutboxDoc, error: string | null | undefined) => {
    report.failed += 1;
    await patch(doc, { state: "FAILED", errorCode: "rejected", error: error?.trim() || REFUSED, nextAttemptAt: null });
  };

  const judge = async (doc: OutboxDoc, answer: DocAnswer, mode: Mode) => {
    if (answer.status === "COMPLETED" && answer.signed) {
      try {
        await deps.complete(doc.id, { signed: answer.signed, offlineUrl: answer.offlineUrl ?? null });
      } catch (failure) {
        if (failure instanceof EtimsApiError) throw failure;
        await patch(doc, { state: "PENDING", attempts: doc.attempts + 1, nextAttemptAt: at(HALT_WAIT_MS), errorCode: "books", error: failure instanceof Error ? failure.message : null });
        return;
      }
      report.signed += 1;
      return;
    }
    if (answer.status === "FAILED") {
      if (mode === "duplicate" && doc.errorCode === "resubmitted" && doc.kind === "sale") {
        const ref = renewedRef(doc.invoiceId, doc.ref);
        await patch(doc, { ref, payload: { ...doc.payload, traderInvoiceNumber: ref }, nextAttemptAt: null, errorCode: "resubmitted" });
        return;
      }
      await failDoc(doc, answer.failure);
      return;
    }
    const state: DocState = answer.status === "SUBMITTED" ? "SUBMITTED" : "PENDING";
    const attempts = mode === "check" && doc.state === state ? doc.attempts + 1 : 0;
    await patch(doc, { state, attempts, nextAttemptAt: at(checkBackoffMs(state, attempts)), errorCode: null, error: null, ...(answer.offlineUrl ? { offlineUrl: answer.offlineUrl } : {}) });
  };

  const claimed = async (doc: OutboxDoc): Promise<OutboxDoc | null> => {
    if (!deps.claim) return doc;
    const now = await deps.claim(doc);
    return now.state === "COMPLETED" || now.state === "FAILED" ? null : now;
  };

  const send = async (doc: OutboxDoc) => {
    let work = doc;
    try {
      const now = await claimed(doc);
      if (!now) return;
      work = now;
      report.sent += 1;
      const answer = work.kind === "sale" ? await deps.postSale(work.payload) : await deps.postCreditNote(work.payload);
      await judge(work, answer, "send");
    } catch (failure) {
      await sendFailed(work, toEtimsApiError(failure));
    }
  };

  const sendFailed = async (doc: OutboxDoc, error: EtimsApiError) => {
    const c = error.code;
    const message = error.message || null;
    if (c === "duplicate") {
      try {
        await judge(doc, await deps.getDoc(doc.ref), "duplicate");
      } catch (again) {
        const d = toEtimsApiError(again);
        report.halted = d.code;
        await patch(doc, { attempts: doc.attempts + 1, nextAttemptAt: at(sendBackoffMs(doc.attempts + 1)), errorCode: d.code, error: d.message || null });
      }
      return;
    }
    if (c === "rejected") return failDoc(doc, message);
    if (HALTING_WORDS.has(c)) {
      report.halted = c;
      return patch(doc, { nextAttemptAt: at(HALT_WAIT_MS), errorCode: c, error: message });
    }
    report.halted = PASSING_WORDS.has(c) ? c : "upstream";
    return patch(doc, { attempts: doc.attempts + 1, nextAttemptAt: at(sendBackoffMs(doc.attempts + 1)), errorCode: c, error: message });
  };

  const check = async (doc: OutboxDoc) => {
    let work: OutboxDoc | null = doc;
    try {
      work = await claimed(doc);
      if (!work) return;
      await judge(work, await deps.getDoc(work.ref), "check");
    } catch (failure) {
      const error = toEtimsApiError(failure);
      const base = work ?? doc;
      const attempts = base.attempts + 1;
      const wait = HALTING_WORDS.has(error.code) ? HALT_WAIT_MS : checkBackoffMs(base.state, attempts);
      await patch(base, { attempts, nextAttemptAt: at(wait), errorCode: error.code, error: error.message || null });
    }
  };

  for (const doc of [...docs].sort((a, b) => a.seq - b.seq)) {
    if (doc.state === "pending_etims") {
      if (report.halted !== null) continue;
      if (!isDue(doc, now)) {
        report.halted = "waiting";
        touched.push(doc);
        continue;
      }
      await send(doc);
    } else if (doc.state === "PENDING" || doc.state === "SUBMITTED") {
      if (!isDue(doc, now)) {
        touched.push(doc);
        continue;
      }
      await check(doc);
    }
  }

  const open = touched.filter((doc) => doc.state !== "COMPLETED" && doc.state !== "FAILED");
  if (open.length > 0) {
    const times = open.map((doc) => (doc.nextAttemptAt === null ? now : Date.parse(doc.nextAttemptAt))).filter(Number.isFinite);
    report.nextRunAt = Math.max(now, Math.min(...times, Number.POSITIVE_INFINITY));
    if (!Number.isFinite(report.nextRunAt)) report.nextRunAt = now;
  }
  return report;
}
