// What the webhook dialogs check and the words of an endpoint's row.
import type { Endpoint } from "@/developers/webhooks-api";

export const MAX_ENDPOINTS = 10;
export const MAX_TYPES = 20;

export const EVENT_TYPES: { type: string; meaning: string }[] = [
  { type: "invoice.created", meaning: "An invoice was made, as a draft or issued." },
  { type: "invoice.issued", meaning: "An invoice was issued and posted." },
  { type: "invoice.paid", meaning: "An invoice has nothing left to pay." },
  { type: "invoice.voided", meaning: "An invoice was voided." },
  { type: "invoice.fiscalised", meaning: "KRA signed an invoice or one of its credit notes." },
  { type: "payment.received", meaning: "A customer payment was recorded against an invoice; payments.list@1 has its rows." },
  { type: "creditNote.created", meaning: "A credit note was made against an invoice." },
  { type: "bill.created", meaning: "A supplier bill was recorded." },
  { type: "bill.voided", meaning: "A supplier bill was voided." },
  { type: "stock.low", meaning: "A stock-moving op took an item to or below its reorder level." },
  { type: "approval.decided", meaning: "A person approved or rejected a document." },
];

const IPV4_HOST = /^\d{1,3}(\.\d{1,3}){3}$/;

/** Why the address cannot receive webhooks, or null when it can. */
export function webhookUrlProblem(text: string): string | null {
  let url: URL;
  try {
    url = new URL(text.trim());
  } catch {
    return "Enter a full https:// address.";
  }
  // The parser drops the default port, so any port left over is not 443.
  if (url.protocol !== "https:" || url.port !== "") return "Use an https:// address on port 443.";
  if (url.hostname.startsWith("[") || IPV4_HOST.test(url.hostname)) return "Use a host name, not an IP address.";
  if (url.username !== "" || url.password !== "") return "Leave the user name and password out of the address.";
  return null;
}

export function endpointStatus(endpoint: Pick<Endpoint, "status" | "disabledReason">): string {
  if (endpoint.status === "active") return "Active";
  if (endpoint.status === "pending") return "Challenge pending";
  switch (endpoint.disabledReason) {
    case "failing":
      return "Disabled after 3 days of failures";
    case "paused":
      return "Paused";
    case "key_revoked":
      return "Key revoked";
    default:
      return "Disabled";
  }
}

export function endpointTypes(types: readonly string[]): string {
  return types.length === 1 && types[0] === "*" ? "All events" : types.join(", ");
}

export function disabledBadge(count: number): string | null {
  if (count === 0) return null;
  return count === 1 ? "1 endpoint disabled" : `${count} endpoints disabled`;
}

/** A delivery's state as the service names it, in words: "delivered" → "Delivered", "in_flight" → "In flight". */
export function deliveryLabel(status: string): string {
  const words = status.replace(/_/g, " ");
  return words.charAt(0).toUpperCase() + words.slice(1);
}
