import { describe, expect, it } from "vitest";
import { DbError } from "@/base/db-error";
import { createAgentClient } from "./agent";
import { AGENT_MESSAGES, EtimsApiError, LocalEtimsError, toEtimsApiError, toLocalEtimsError, type AgentCode } from "./errors";
import { createSignFacade, signedDocument, type DocAnswer, type SignedReceipt } from "./facade";
import type { Delivery, DocKind, EtimsReceiptDto } from "./agent-records";
import { runOutboxPass, type DocPatch, type OutboxDoc } from "./outbox-pass";

const STATUS = { configured: false, outbox: { queued: 0 } };

function scripted(answers: Record<string, unknown> = {}) {
  const calls: [string, unknown][] = [];
  const agent = createAgentClient(async (command, body) => {
    calls.push([command, body]);
    const answer = answers[command];
    if (answer instanceof Error || (typeof answer === "object" && answer !== null && "code" in answer && "message" in answer && !("configured" in answer))) throw answer;
    return answer ?? STATUS;
  });
  return { agent, calls };
}

describe("turning a host failure into the interface's error", () => {
  it.each<[string, unknown, AgentCode, string]>([
    ["an agent code keeps a plain sentence", { code: "INVALID_INPUT", message: "Choose a valid date." }, "INVALID_INPUT", "Choose a valid date."],
    ["a sentence naming the store is replaced", { code: "INVALID_INPUT", message: "sqlite: disk I/O error" }, "INVALID_INPUT", AGENT_MESSAGES.INVALID_INPUT],
    ["a brace marks a dumped structure", { code: "KRA_REJECTED", message: "KRA said {resultCd: 910}" }, "KRA_REJECTED", AGENT_MESSAGES.KRA_REJECTED],
    ["a stack frame is replaced", { code: "STORAGE_ERROR", message: "failed at open_store (agent.cpp:12)" }, "STORAGE_ERROR", AGENT_MESSAGES.STORAGE_ERROR],
    ["a mark inside a longer word counts", { code: "KRA_REJECTED", message: "Recipc refused" }, "KRA_REJECTED", AGENT_MESSAGES.KRA_REJECTED],
    ["more than 240 characters is replaced", { code: "OFFLINE_LIMIT", message: "x".repeat(241) }, "OFFLINE_LIMIT", AGENT_MESSAGES.OFFLINE_LIMIT],
    ["exactly 240 characters is shown", { code: "OFFLINE_LIMIT", message: "y".repeat(240) }, "OFFLINE_LIMIT", "y".repeat(240)],
    ["an empty message gives the code's own", { code: "LEASE_OFFLINE", message: "  " }, "LEASE_OFFLINE", AGENT_MESSAGES.LEASE_OFFLINE],
    ["a code outside the twelve is unknown", { code: "BROKEN", message: "Fine words." }, "UNKNOWN", AGENT_MESSAGES.UNKNOWN],
    ["text naming an unknown command is eTIMS switched off", "unknown command etims_status", "DISABLED", AGENT_MESSAGES.DISABLED],
    ["the host's not-found refusal is eTIMS switched off", new DbError("Command not found", "NOT_FOUND"), "DISABLED", AGENT_MESSAGES.DISABLED],
    ["text that is JSON is read as the payload", '{"code":"REVOKED","message":"Gone."}', "REVOKED", "Gone."],
    ["other plain text is unknown with that text", "The agent is busy.", "UNKNOWN", "The agent is busy."],
    ["anything else is unknown", 42, "UNKNOWN", AGENT_MESSAGES.UNKNOWN],
  ])("%s", (_name, failure, code, message) => {
    const error = toLocalEtimsError(failure);
    expect([error.code, error.message]).toEqual([code, message]);
  });

  it("tells a failure by condition word, and anything not of eTIMS as network", () => {
    const words = (["NOT_CONFIGURED", "INVALID_INPUT", "KRA_REJECTED", "KRA_UNAVAILABLE", "DISABLED", "STORAGE_ERROR", "UNKNOWN"] as const).map((code) => toEtimsApiError(new LocalEtimsError(code, "m")).code);
    expect(words).toEqual(["not_active", "rejected", "rejected", "upstream", "etims_disabled", "server", "server"]);
    expect(toEtimsApiError(new TypeError("Failed to fetch"))).toMatchObject({ code: "network", message: "Failed to fetch", status: 0 });
  });
});

describe("the agent client", () => {
  it("sends each command exactly the body it reads", async () => {
    const { agent, calls } = scripted({
      etims_pair_start: { code: "ABCD", expiresAt: 1 },
      etims_tills: [],
      etims_revoke_till: [],
      etims_notices: { items: [] },
      etims_outbox: [],
      etims_z_report: { date: "20260519", rptNo: 1 },
      etims_z_reports: [],
      etims_x_report: { receipts: 0, sales: {}, returns: {}, taxes: [] },
      etims_plu_report: { rows: [] },
      etims_journal: { rows: [], next: null },
      etims_receipt: { ref: "INV-1", cuInvoiceNumber: "KRACU/1" },
      etims_issue: { ref: "INV-1", cuInvoiceNumber: "KRACU/1" },
    });
    await agent.retry();
    await agent.retry("INV-1");
    await agent.zReport();
    await agent.zReport("2026-05-19");
    await agent.xReport();
    await agent.pluReport("2026-05-19");
    await agent.lease(false);
    await agent.revokeTill("inst-1");
    await agent.receipt("INV-1");
    await agent.journal({ from: "2026-05-01", limit: 100 });
    await agent.issue({ ref: "INV-1", kind: "sale", input: { a: 1 } });
    await agent.status();
    expect(calls).toEqual([
      ["etims_retry", {}],
      ["etims_retry", { ref: "INV-1" }],
      ["etims_z_report", {}],
      ["etims_z_report", { date: "2026-05-19" }],
      ["etims_x_report", {}],
      ["etims_plu_report", { date: "2026-05-19" }],
      ["etims_lease", { take: false }],
      ["etims_revoke_till", { installId: "inst-1" }],
      ["etims_receipt", { ref: "INV-1" }],
      ["etims_journal", { from: "2026-05-01", limit: 100 }],
      ["etims_issue", { ref: "INV-1", kind: "sale", input: { a: 1 } }],
      ["etims_status", undefined],
    ]);
  });

  it("fails with the interface's error, and reads an answer of the wrong shape as the device not answering", async () => {
    const { agent } = scripted({ etims_reset: { code: "INVALID_INPUT", message: "eTIMS on this computer still has its keys. Nothing to reset." }, etims_tills: { tills: [] } });
    await expect(agent.reset()).rejects.toMatchObject({ code: "INVALID_INPUT", message: "eTIMS on this computer still has its keys. Nothing to reset." });
    await expect(agent.tills()).rejects.toMatchObject({ code: "UNKNOWN", message: AGENT_MESSAGES.UNKNOWN });
  });
});

const RECEIPT: EtimsReceiptDto = {
  ref: "CN-1",
  kind: "credit_note",
  invcNo: 7,
  curRcptNo: 12,
  totRcptNo: 40,
  sdcId: "KRACU0100000001",
  mrcNo: "WIS00000001",
  cuInvoiceNumber: "KRACU0100000001/12",
  receiptDateTime: "2026-05-20T10:00:00",
  rcptSign: "SIGN",
  intrlData: "DATA",
  qrUrl: "https://etims.example/q",
  taxSummary: [{ taxType: "B", taxable: 10000, tax: 1600 }],
  delivery: "queued",
  error: null,
};

describe("the books' eTIMS facade", () => {
  it("builds the signed record from the agent's receipt", () => {
    expect(signedDocument(RECEIPT, "KRACU0100000001/3")).toEqual({
      traderInvoiceNumber: "CN-1",
      kind: "credit_note",
      status: "COMPLETED",
      signed: {
        invoiceNumber: "KRACU0100000001/12",
        receiptNumber: "12",
        totalReceiptNumber: "40",
        serialNumber: "KRACU0100000001",
        receiptSignature: "SIGN",
        internalData: "DATA",
        etimsUrl: "https://etims.example/q",
        taxSummary: [{ taxType: "B", taxable: 10000, tax: 1600 }],
        cuDateTime: "2026-05-20T10:00:00",
        receiptLabel: "NC",
        tisReceiptNumber: "7",
        originalInvoiceNumber: "KRACU0100000001/3",
      },
    });
  });

  const NOT_HERE = { code: "INVALID_INPUT", message: "This receipt is not on this computer." };

  it("issues a credit note under its original, leaving the original's number out when it cannot be read", async () => {
    const { agent, calls } = scripted({ etims_issue: { ...RECEIPT, delivery: "sent" }, etims_receipt: NOT_HERE });
    const answer = await createSignFacade(agent).postCreditNote({ traderInvoiceNumber: "CN-1", originalTraderInvoiceNumber: "INV-1" });
    expect(calls).toEqual([
      ["etims_receipt", { ref: "CN-1" }],
      ["etims_issue", { ref: "CN-1", kind: "credit_note", originalRef: "INV-1", input: { traderInvoiceNumber: "CN-1", originalTraderInvoiceNumber: "INV-1" } }],
      ["etims_receipt", { ref: "INV-1" }],
    ]);
    expect(answer.status).toBe("COMPLETED");
    expect(answer.signed?.originalInvoiceNumber).toBeUndefined();
  });

  it("fails by condition word, and refuses enrolment on the desktop", async () => {
    const { agent } = scripted({ etims_receipt: NOT_HERE, etims_issue: { code: "LEASE_OFFLINE", message: "Another device is issuing eTIMS receipts offline." } });
    const facade = createSignFacade(agent);
    await expect(facade.postSale({ traderInvoiceNumber: "INV-1" })).rejects.toMatchObject({ code: "lease_offline" });
    await expect(facade.enrol()).rejects.toBeInstanceOf(EtimsApiError);
    await expect(facade.kraApproved()).rejects.toMatchObject({ code: "not_active", message: "Set up eTIMS on this computer in Settings, eTIMS invoices." });
  });

  /** An agent that keeps what it issued: each new reference is answered with `delivery`, a known one as it stands. */
  function keeping(delivery: Delivery, error: string | null = null) {
    const held = new Map<string, EtimsReceiptDto>();
    const issued: string[] = [];
    const agent = createAgentClient(async (command, body = {}) => {
      const docRef = String(body.ref);
      if (command === "etims_issue") issued.push(docRef);
      if (command === "etims_issue" && !held.has(docRef)) held.set(docRef, { ...RECEIPT, ref: docRef, kind: body.kind as DocKind, delivery, error });
      const receipt = held.get(docRef);
      if (!receipt) throw NOT_HERE;
      return receipt;
    });
    return { agent, held, issued };
  }

  const REFUSAL = "KRA did not accept the customer's PIN. Check it, or leave it out for a walk-in customer.";
  it.each<[Delivery, DocAnswer]>([
    ["sent", { status: "COMPLETED", signed: expect.objectContaining({ invoiceNumber: "KRACU0100000001/12", etimsUrl: "https://etims.example/q" }) as SignedReceipt, offlineUrl: null }],
    ["queued", { status: "PENDING" }],
    ["rejected", { status: "FAILED", failure: REFUSAL }],
  ])("answers a receipt KRA has %s as what KRA made of it, when issued and when asked again", async (delivery, expected) => {
    const { agent } = keeping(delivery, delivery === "rejected" ? REFUSAL : null);
    const facade = createSignFacade(agent);
    expect(await facade.postSale({ traderInvoiceNumber: "INV-1" })).toEqual(expected);
    expect(await facade.postCreditNote({ traderInvoiceNumber: "CN-1", originalTraderInvoiceNumber: "INV-1" })).toEqual(expected);
    expect(await facade.getDoc("INV-1")).toEqual(expected);
  });

  it("tells a reference the agent already holds as a duplicate and issues nothing under it", async () => {
    const { agent, issued } = keeping("rejected", REFUSAL);
    const facade = createSignFacade(agent);
    await facade.postSale({ traderInvoiceNumber: "INV-1" });
    await expect(facade.postSale({ traderInvoiceNumber: "INV-1", customer: { pin: "P051234567X" } })).rejects.toMatchObject({ code: "duplicate" });
    await expect(facade.postCreditNote({ traderInvoiceNumber: "INV-1" })).rejects.toMatchObject({ code: "duplicate" });
    expect(issued).toEqual(["INV-1"]);
  });

  it("sends a sale KRA refused, corrected and sent again, under a renewed reference, and stores KRA's signature once it is accepted", async () => {
    const { agent, held, issued } = keeping("sent");
    held.set("inv-1", { ...RECEIPT, ref: "inv-1", kind: "sale", delivery: "rejected", error: REFUSAL });
    const facade = createSignFacade(agent);
    let doc: OutboxDoc = { id: "doc-1", ref: "inv-1", kind: "sale", invoiceId: "inv-1", seq: 1, state: "pending_etims", payload: { traderInvoiceNumber: "inv-1", customer: { name: "Wanjiru" } }, attempts: 0, nextAttemptAt: null, errorCode: "resubmitted", error: null };
    const completed: string[] = [];
    const deps = {
      now: () => Date.parse("2026-05-20T07:00:00Z"),
      ...facade,
      update: async (_id: string, patch: DocPatch) => void (doc = { ...doc, ...patch }),
      complete: async (_id: string, done: { signed: SignedReceipt }) => void completed.push(done.signed.invoiceNumber),
    };
    await runOutboxPass([doc], deps);
    expect([doc.ref, doc.payload.traderInvoiceNumber, doc.state, doc.errorCode]).toEqual(["inv-1-r2", "inv-1-r2", "pending_etims", "resubmitted"]);
    const second = await runOutboxPass([doc], deps);
    expect(issued).toEqual(["inv-1-r2"]);
    expect(second.signed).toBe(1);
    expect(completed).toEqual(["KRACU0100000001/12"]);
  });
});
