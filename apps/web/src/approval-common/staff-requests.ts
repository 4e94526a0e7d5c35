// Staff requests as the engine answers them (the request with its derived status, its
// approval and its fulfilment), the words of their kinds and states, and the list read:
// the requests screens and Home's own space read them alike.
import { queryOptions } from "@tanstack/react-query";
import { db } from "@/engine/client";
import type { ApprovalState } from "./approval-records";

export type RequestKind = "purchase" | "stock" | "expense";
export const REQUEST_KINDS: readonly RequestKind[] = ["purchase", "stock", "expense"];

export type RequestStatus = "draft" | "submitted" | "pending_approval" | "approved" | "fulfilled" | "rejected" | "cancelled";

export interface RequestLine {
  itemId?: string | null;
  description: string;
  quantity: number;
  estimatedCost: number;
}

export interface RequestInput {
  id?: string | null;
  kind: RequestKind;
  employeeId?: string | null;
  lines: RequestLine[];
  amount: number;
  categoryAccountId?: string | null;
  receiptAttachmentId?: string | null;
  neededBy?: string | null;
  returnBy?: string | null;
  branchId?: string | null;
  departmentId?: string | null;
  projectId?: string | null;
  note?: string | null;
}

export interface RequestFulfilment {
  id: string;
  cost: number;
  date: string;
  returned: boolean;
  paid: boolean;
  inPayroll?: boolean;
  purchaseOrder?: { id: string; number: string } | null;
}

export interface StaffRequest {
  id: string;
  requesterId: string;
  status: RequestStatus;
  input: RequestInput;
  amount: number;
  approval: ApprovalState;
  fulfilment: RequestFulfilment | null;
  warnings: string[];
}

/** Who fulfils each kind: the grant the engine asks of the one who issues, orders or pays. */
export const FULFIL_GRANT: Readonly<Record<RequestKind, string>> = { purchase: "purchases.edit", stock: "stock.edit", expense: "money.edit" };

export const KIND_WORDS: Readonly<Record<RequestKind, { title: string; new: string; help: string }>> = {
  purchase: { title: "Purchase request", new: "Ask for something to be bought", help: "Once approved it becomes a purchase order." },
  stock: { title: "Stock request", new: "Ask for stock", help: "Once approved the stock is issued to the employee." },
  expense: { title: "Expense claim", new: "Claim money you spent", help: "Once approved the business owes it back, paid or through payroll." },
};

export const REQUEST_STATUS: Readonly<Record<RequestStatus, { label: string; variant: "outline" | "warning" | "info" | "success" | "destructive" | "secondary" }>> = {
  draft: { label: "Draft", variant: "outline" },
  submitted: { label: "Sent", variant: "warning" },
  pending_approval: { label: "Waiting for approval", variant: "warning" },
  approved: { label: "Approved", variant: "info" },
  fulfilled: { label: "Done", variant: "success" },
  rejected: { label: "Rejected", variant: "destructive" },
  cancelled: { label: "Cancelled", variant: "secondary" },
};

// The requests the member may see, newest first: only their own unless their role sees all.
export const requestsQuery = queryOptions({
  queryKey: ["db", "listRequests"],
  queryFn: async () => ((await db.listRequests()) ?? []) as StaffRequest[],
  meta: { inlineError: true },
});
