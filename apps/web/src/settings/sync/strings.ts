// The words of "Your other devices".

import { DbError } from "@/base/db-error";
import { errorMessage } from "@/notify/errors";
export { CONFLICT_REASONS, OTHER_REASON, conflictReason, recordOf, recordWord, shortId, winnerDeviceName } from "@/page/sync-conflicts";
export const WORDS = {
  title: "Your other devices",
  description: "Share these books with your other computers and phones",
  offTitle: "Use these books on your other devices",
  offBody: "Changes you make here reach your other devices, and theirs reach this one.",
  switchOn: "Switch on",
  joinTitle: "Join books from another device",
  joinBody: "Use the code from your other device, or your books' recovery key.",
  join: "Join",
  joinField: "Code or recovery key",
  stillArriving: "Your books are still arriving. They'll keep coming in the background.",
  statusTitle: "Sharing",
  upToDate: "Up to date",
  waiting: (count: number) => `${count} ${count === 1 ? "change" : "changes"} waiting to send`,
  lastUpdated: "Last updated",
  addDevice: "Add a device",
  stopSharing: "Stop sharing here",
  stopAsk: "Stop sharing on this device?",
  stopBody: "Your other devices keep sharing.",
  devicesTitle: "Devices",
  thisDevice: "This device",
  numbering: (series: string) => (series ? `Invoices INV-${series}-0001` : "Invoices INV-0001"),
  lastSeen: "Last seen",
  remove: "Remove",
  removeAsk: "Remove this device?",
  removeBody: "It stops receiving changes at once. The books already on it stay there.",
  pairTitle: "Add a device",
  pairBody: "On your other device, open Tavoro and scan this code, or type the code there.",
  worksOnce: (minutes: number) => `Works once, for ${minutes} ${minutes === 1 ? "minute" : "minutes"}.`,
  expired: "This code has expired.",
  newCode: "New code",
  code: "Code",
  unavailable: "Sharing between devices isn't available in this version of Tavoro yet.",
  conflictsTitle: "Clashed changes",
  conflictsBody: "What sync undid or skipped on this device because of a change on another device.",
  noConflicts: "No clashed changes.",
  dismiss: "Dismiss",
  kept: "Kept instead",
  rejectsTitle: "Changes that stayed on one device",
  rejectsBody: "Single changes that were not carried between your devices, and why.",
  noRejects: "Every change was carried through.",
  leaveFailed: "This device couldn't be taken off the shared books online. Sharing is off here.",
} as const;

/** What a failure reads: the sharing flows' own sentences, the engine's in the page's words. */
export function failureText(error: unknown): string {
  if (error instanceof DbError || !(error instanceof Error)) return errorMessage(error);
  return error.message;
}

/** What a refused change did. */
export const OPERATIONS: Record<string, string> = { i: "Added", u: "Changed", d: "Removed" };
