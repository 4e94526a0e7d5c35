// The words of the signing-computer card of a cloud book.

/** The choices of "Warn when offline for", in seconds. */
export const OFFLINE_AFTER_CHOICES = [900, 3_600, 14_400, 86_400] as const;

export interface StationStatus {
  link: { id: string; station: { name?: string | null }; linkedBy?: string | null; linkedAt: string; lastSeenAt: string | null } | null;
  offlineAfterSeconds: number;
  offline: boolean;
  warning: string | null;
  waiting: number;
}

/** The fixed choices, with the book's own value among them in order when it is another positive number. */
export function offlineChoices(current: number | undefined): number[] {
  const choices: number[] = [...OFFLINE_AFTER_CHOICES];
  if (current !== undefined && Number.isFinite(current) && current > 0 && !choices.includes(current)) choices.push(current);
  return choices.sort((a, b) => a - b);
}

export function offlineAfterLabel(seconds: number): string {
  if (seconds % 3_600 === 0) return seconds === 3_600 ? "1 hour" : `${seconds / 3_600} hours`;
  const minutes = Math.round(seconds / 60);
  return `${minutes} minutes`;
}

export function waitingText(waiting: number): string {
  return waiting === 1 ? "1 document waiting to be signed" : `${waiting} documents waiting to be signed`;
}

/** The warning alert: the status's own, or with nothing linked the documents that wait. */
export function stationWarning(status: StationStatus): string | null {
  if (status.warning) return status.warning;
  return status.link === null && status.waiting > 0 ? waitingText(status.waiting) : null;
}
