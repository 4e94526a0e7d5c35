// What each requests screen may offer on a request and the input the new-request form
// sends. What a request may become stays the engine's.
import type { RequestInput, RequestKind, RequestLine, StaffRequest } from "@/approval-common/staff-requests";

export {
  FULFIL_GRANT,
  KIND_WORDS,
  REQUEST_KINDS,
  REQUEST_STATUS,
  type RequestFulfilment,
  type RequestInput,
  type RequestKind,
  type RequestLine,
  type RequestStatus,
  type StaffRequest,
} from "@/approval-common/staff-requests";


export type RequestAction = "edit" | "submit" | "cancel" | "fulfil" | "undo" | "return" | "pay";

/** What the request's state leaves to do, before grants and served methods are asked. */
export function requestActions(request: Pick<StaffRequest, "status" | "input" | "fulfilment">): RequestAction[] {
  const { status, fulfilment, input } = request;
  switch (status) {
    case "draft":
    case "rejected":
      return ["edit", "submit", "cancel"];
    case "submitted":
    case "pending_approval":
      return ["edit", "cancel"];
    case "approved":
      return ["fulfil", "cancel"];
    case "fulfilled": {
      const actions: RequestAction[] = ["undo"];
      if (input.kind === "stock" && fulfilment && !fulfilment.returned) actions.push("return");
      if (input.kind === "expense" && fulfilment && !fulfilment.paid && !fulfilment.inPayroll) actions.push("pay");
      return actions;
    }
    default:
      return [];
  }
}

/** What one line of a request reads as, e.g. "3 × Blue paint 500ml". */
export function lineText(line: RequestLine, quantity: (value: number) => string): string {
  return `${quantity(line.quantity)} × ${line.description}`;
}

export interface LineDraft {
  itemId: string;
  description: string;
  quantity: string;
  cost: string;
}

export interface RequestDraft {
  id?: string;
  kind: RequestKind;
  employeeId: string;
  lines: LineDraft[];
  amount: string;
  categoryAccountId: string;
  neededBy: string;
  returnBy: string;
  branchId: string | null;
  note: string;
}

export function emptyLine(): LineDraft {
  return { itemId: "", description: "", quantity: "1", cost: "" };
}

export function newRequestDraft(kind: RequestKind): RequestDraft {
  return { kind, employeeId: "", lines: kind === "expense" ? [] : [emptyLine()], amount: "", categoryAccountId: "", neededBy: "", returnBy: "", branchId: null, note: "" };
}

export function draftOfRequest(request: StaffRequest, formatMoney: (minor: number) => string): RequestDraft {
  const input = request.input;
  return {
    id: request.id,
    kind: input.kind,
    employeeId: input.employeeId ?? "",
    lines: input.lines.map((line) => ({ itemId: line.itemId ?? "", description: line.description, quantity: String(line.quantity), cost: formatMoney(line.estimatedCost) })),
    amount: input.kind === "expense" ? formatMoney(input.amount) : "",
    categoryAccountId: input.categoryAccountId ?? "",
    neededBy: input.neededBy ?? "",
    returnBy: input.returnBy ?? "",
    branchId: input.branchId ?? null,
    note: input.note ?? "",
  };
}

/**
 * The engine's input for a draft, or the first thing the engine could not be asked
 * to read: a number that is not one. Everything else (a missing employee, an empty
 * line, an item that is not tracked) is the engine's to word.
 */
export function requestInput(draft: RequestDraft, readMoney: (text: string) => number | null | undefined): RequestInput | { problem: string } {
  const lines: RequestLine[] = [];
  for (const line of draft.lines) {
    const quantity = Number(line.quantity.trim().replace(/,/g, ""));
    if (!line.quantity.trim() || !Number.isFinite(quantity)) return { problem: "Enter each quantity as a number, like 2 or 1.5." };
    const cost = line.cost.trim() === "" ? 0 : readMoney(line.cost.trim());
    if (cost == null) return { problem: "Enter each cost as an amount, like 1,500." };
    lines.push({ ...(line.itemId ? { itemId: line.itemId } : {}), description: line.description.trim(), quantity, estimatedCost: cost });
  }
  let amount = 0;
  if (draft.kind === "expense") {
    const read = draft.amount.trim() === "" ? 0 : readMoney(draft.amount.trim());
    if (read == null) return { problem: "Enter the amount as a number, like 1,500." };
    amount = read;
  }
  const optional = (key: keyof RequestInput, value: string | null) => (value && value.trim() ? { [key]: value.trim() } : {});
  return {
    ...(draft.id ? { id: draft.id } : {}),
    kind: draft.kind,
    ...optional("employeeId", draft.employeeId),
    lines,
    amount,
    ...(draft.kind === "expense" ? optional("categoryAccountId", draft.categoryAccountId) : {}),
    ...optional("neededBy", draft.neededBy),
    ...(draft.kind === "stock" ? optional("returnBy", draft.returnBy) : {}),
    ...optional("branchId", draft.branchId),
    ...optional("note", draft.note),
  };
}

/** Why a requests screen cannot be used here: the engine, the feature switch or the member's role. */
export function unavailableReason(method: string, facts: { served: (method: string) => boolean; moduleOn: boolean }): "notServed" | "moduleOff" | "noRole" {
  if (!facts.served(method)) return "notServed";
  return facts.moduleOn ? "noRole" : "moduleOff";
}
