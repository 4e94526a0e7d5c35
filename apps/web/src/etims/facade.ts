// The books' eTIMS facade as the desktop serves it: documents are issued and read
// back through the local agent, and its receipt becomes the books' record of a
// signed document. The agent signs at once, so every answer here is COMPLETED;
// the other states belong to remote eTIMS services and reach the runner from them.
import type { AgentClient } from "./agent";
import type { DocKind, EtimsReceiptDto } from "./agent-records";
import { EtimsApiError, toEtimsApiError } from "./errors";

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

const answer = (document: SignedDocument): DocAnswer => ({ status: "COMPLETED", signed: document.signed, offlineUrl: null });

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

export function createSignFacade(agent: Pick<AgentClient, "issue" | "receipt">): SignFacade {
  const ref = (input: Record<string, unknown>, key: string) => (typeof input[key] === "string" ? (input[key] as string) : "");
  return {
    postSale: (input) => facadeCall(async () => answer(signedDocument(await agent.issue({ ref: ref(input, "traderInvoiceNumber"), kind: "sale", input })))),
    postCreditNote: (input) =>
      facadeCall(async () => {
        const originalRef = ref(input, "originalTraderInvoiceNumber");
        const receipt = await agent.issue({ ref: ref(input, "traderInvoiceNumber"), kind: "credit_note", originalRef, input });
        // The original's CU number is a courtesy on the record; its absence fails nothing.
        const original = await agent.receipt(originalRef).catch(() => null);
        return answer(signedDocument(receipt, original?.cuInvoiceNumber));
      }),
    getDoc: (docRef) => facadeCall(async () => answer(signedDocument(await agent.receipt(docRef)))),
    enrol: () => Promise.reject(new EtimsApiError("not_active", SET_UP_HERE)),
    kraApproved: () => Promise.reject(new EtimsApiError("not_active", SET_UP_HERE)),
  };
}
