// The books' eTIMS facade as the desktop serves it: documents are issued and read
// back through the local agent. The agent numbers and signs a document at once, but
// only KRA's acceptance makes it the books' signed document: until KRA has taken it
// the answer is PENDING, and one KRA refused is FAILED with KRA's reason.
import type { AgentClient } from "./agent";
import type { DocKind, EtimsReceiptDto } from "./agent-records";
import { EtimsApiError, LocalEtimsError, toEtimsApiError } from "./errors";

export interface SignedReceipt {
  invoiceNumber: string;
  receiptNumber: string;
  totalReceiptNumber: string;
  serialNumber: string;
  receiptSignature: string;
  internalData: string;
  etimsUrl: string;
  taxSummary: { taxType: string; taxable: number; tax: number }[];
  cuDateTime: string;
  receiptLabel: "NS" | "NC";
  tisReceiptNumber: string;
  originalInvoiceNumber?: string;
}

export interface SignedDocument {
  traderInvoiceNumber: string;
  kind: DocKind;
  status: "COMPLETED";
  signed: SignedReceipt;
}

/** One document's answer as the runner judges it. */
export interface DocAnswer {
  status: "COMPLETED" | "SUBMITTED" | "PENDING" | "FAILED";
  signed?: SignedReceipt | null;
  offlineUrl?: string | null;
  failure?: string | null;
}

export function signedDocument(receipt: EtimsReceiptDto, originalInvoiceNumber?: string): SignedDocument {
  return {
    traderInvoiceNumber: receipt.ref,
    kind: receipt.kind,
    status: "COMPLETED",
    signed: {
      invoiceNumber: receipt.cuInvoiceNumber,
      receiptNumber: String(receipt.curRcptNo),
      totalReceiptNumber: String(receipt.totRcptNo),
      serialNumber: receipt.sdcId,
      receiptSignature: receipt.rcptSign,
      internalData: receipt.intrlData,
      etimsUrl: receipt.qrUrl,
      taxSummary: (receipt.taxSummary ?? []).map(({ taxType, taxable, tax }) => ({ taxType, taxable, tax })),
      cuDateTime: receipt.receiptDateTime,
      receiptLabel: receipt.kind === "sale" ? "NS" : "NC",
      tisReceiptNumber: String(receipt.invcNo),
      ...(originalInvoiceNumber ? { originalInvoiceNumber } : {}),
    },
  };
}

/** What KRA made of the agent's receipt, as the runner judges it. */
export function receiptAnswer(receipt: EtimsReceiptDto, originalInvoiceNumber?: string): DocAnswer {
  if (receipt.delivery === "sent") return { status: "COMPLETED", signed: signedDocument(receipt, originalInvoiceNumber).signed, offlineUrl: null };
  if (receipt.delivery === "rejected") return { status: "FAILED", failure: receipt.error };
  return { status: "PENDING" };
}

async function facadeCall<T>(work: () => Promise<T>): Promise<T> {
  try {
    return await work();
  } catch (failure) {
    throw toEtimsApiError(failure);
  }
}

export interface SignFacade {
  postSale(input: Record<string, unknown>): Promise<DocAnswer>;
  postCreditNote(input: Record<string, unknown>): Promise<DocAnswer>;
  getDoc(ref: string): Promise<DocAnswer>;
  enrol(): Promise<never>;
  kraApproved(): Promise<never>;
}

const SET_UP_HERE = "Set up eTIMS on this computer in Settings, eTIMS invoices.";
const HELD_HERE = "This reference is already on this computer's eTIMS device.";

export function createSignFacade(agent: Pick<AgentClient, "issue" | "receipt">): SignFacade {
  const ref = (input: Record<string, unknown>, key: string) => (typeof input[key] === "string" ? (input[key] as string) : "");
  // The agent issues a reference once and answers it again with what it first
  // signed, refusing other content: a document sent again, corrected after KRA
  // refused it, must hear that the reference is taken, so that it goes under a new one.
  const issueOnce = async (docRef: string) => {
    try {
      await agent.receipt(docRef);
    } catch (failure) {
      // The agent refuses to read a reference it does not hold.
      if (failure instanceof LocalEtimsError && failure.code === "INVALID_INPUT") return;
      throw failure;
    }
    throw new EtimsApiError("duplicate", HELD_HERE);
  };
  return {
    postSale: (input) =>
      facadeCall(async () => {
        const docRef = ref(input, "traderInvoiceNumber");
        await issueOnce(docRef);
        return receiptAnswer(await agent.issue({ ref: docRef, kind: "sale", input }));
      }),
    postCreditNote: (input) =>
      facadeCall(async () => {
        const docRef = ref(input, "traderInvoiceNumber");
        const originalRef = ref(input, "originalTraderInvoiceNumber");
        await issueOnce(docRef);
        const receipt = await agent.issue({ ref: docRef, kind: "credit_note", originalRef, input });
        if (receipt.delivery !== "sent") return receiptAnswer(receipt);
        // The original's CU number is a courtesy on the record; its absence fails nothing.
        const original = await agent.receipt(originalRef).catch(() => null);
        return receiptAnswer(receipt, original?.cuInvoiceNumber);
      }),
    getDoc: (docRef) => facadeCall(async () => receiptAnswer(await agent.receipt(docRef))),
    enrol: () => Promise.reject(new EtimsApiError("not_active", SET_UP_HERE)),
    kraApproved: () => Promise.reject(new EtimsApiError("not_active", SET_UP_HERE)),
  };
}
