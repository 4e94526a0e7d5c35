// The words a person reads for a document's status, wherever a document is named
// without its own screen: the search palette's hits and the assistant's receipts.
const STATUS_WORDS: Readonly<Record<string, string>> = {
  draft: "Draft",
  pending_approval: "Waiting for OK",
  approved: "Approved",
  open: "Unpaid",
  partially_paid: "Part paid",
  paid: "Paid",
  void: "Void",
  sent: "Sent",
  partially_received: "Part received",
  received: "Received",
  billed: "Billed",
  closed: "Closed",
  cancelled: "Cancelled",
  issued: "Unpaid",
  overdue: "Overdue",
};

export function statusWord(status: string): string {
  return Object.hasOwn(STATUS_WORDS, status) ? STATUS_WORDS[status]! : status;
}
