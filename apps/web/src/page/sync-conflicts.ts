// What sync undid or skipped on this device, in the owner's words: the devices page
// lists each conflict with its reason, and the owner's home counts and dismisses them.

/** One open conflict as the engine lists it. */
export interface SyncConflictRow {
  id: string;
  at: string;
  kind: string;
  doc: string;
  action: string;
  winner: string | null;
  detail: unknown;
  /** The device whose change won, where this device holds its claim: its id and the name it was given. */
  winnerDevice?: { node: string; name: string | null } | null;
}

/** Why sync undid or skipped something here, in the owner's words, per kind of conflict. */
export const CONFLICT_REASONS: Record<string, string> = {
  stale: "Another device changed this first, so the change made here was undone.",
  locked: "The change made here was undone: it was dated on or before a lock date set on another device.",
  dependent: "The change made here was undone: it built on a change that was undone.",
  superseded_edit: "An edit from another device was skipped: these books keep this record as it stands.",
  rejected: "A change from another device was skipped: these books refused it.",
  renamed: "Renamed so that the records of two devices can both stay.",
};
export const OTHER_REASON = "Sync changed this to keep your devices in step.";

const RECORD_WORDS: Record<string, string> = {
  entry: "Money entry",
  journal_entries: "Money entry",
  invoice: "Invoice",
  invoices: "Invoice",
  bill: "Bill",
  bills: "Bill",
  payment: "Payment",
  billpayment: "Bill payment",
  contacts: "Contact",
  items: "Item",
  item: "Item",
  accounts: "Account",
  po: "Purchase order",
  receipt: "Goods receipt",
  payroll: "Pay",
  exit: "Exit",
  asset: "Asset",
  lock: "Lock date",
  etimsdoc: "KRA signed document",
  etims_outbox: "KRA signed document",
  etimspurchase: "KRA supplier invoice",
};

/** A record's kind in words: the known ones by name, any other by its own word. */
export function recordWord(table: string): string {
  const word = RECORD_WORDS[table];
  if (word) return word;
  const plain = table.replace(/_/g, " ");
  return plain.charAt(0).toUpperCase() + plain.slice(1);
}

/** What a conflict happened to, from its document or "table:key" text: its kind in words and its key. */
export function recordOf(doc: string): { word: string; key: string } {
  const colon = doc.indexOf(":");
  if (colon < 0) return { word: recordWord(doc), key: "" };
  const rest = doc.slice(colon + 1);
  let key = rest;
  try {
    const parsed: unknown = JSON.parse(rest);
    if (Array.isArray(parsed)) key = parsed.map(String).join(", ");
    else if (typeof parsed === "string" || typeof parsed === "number") key = String(parsed);
  } catch {
    // A plain id, not JSON text.
  }
  return { word: recordWord(doc.slice(0, colon)), key };
}

/** A long id cut to what tells two apart on a phone's width; the whole stays in the tooltip. */
export const shortId = (id: string) => (id.length > 12 ? `${id.slice(0, 8)}…` : id);

// What an undone change leaves a person to do again, by the kind of record it was.
const REDO: Record<string, string> = {
  exit: "Approve the exit again and settle it, as it stands now.",
  payroll: "Look at the pay run again before you pay it.",
};

/** The device that won a clash in words: the name it was given, else the short form of its id. */
export function winnerDeviceName(device: SyncConflictRow["winnerDevice"]): string | undefined {
  if (!device) return undefined;
  return device.name?.trim() || shortId(device.node);
}

/**
 * The sentence of a conflict; a rename also says from what to what, an undone exit or pay what to do
 * again, and a change undone because another device's came first names that device where it is known.
 */
export function conflictReason(kind: string, detail: unknown, doc?: string, winnerDevice?: string): string {
  const reason =
    kind === "stale" && winnerDevice
      ? `This was changed first on ${winnerDevice}, so the change made here was undone.`
      : (CONFLICT_REASONS[kind] ?? OTHER_REASON);
  const redo = doc && kind !== "renamed" && kind !== "rejected" && kind !== "superseded_edit" ? REDO[doc.slice(0, doc.indexOf(":"))] : undefined;
  if (redo) return `${reason} ${redo}`;
  if (kind !== "renamed" || typeof detail !== "object" || detail === null) return reason;
  const { from, to } = detail as { from?: unknown; to?: unknown };
  return typeof from === "string" && typeof to === "string" ? `${reason} “${from}” is now “${to}”.` : reason;
}
