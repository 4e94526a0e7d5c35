// The hook through which a BOOKS_DAMAGED failure marks the status query stale.
// Kept apart from the client, with no imports, so the query client can register
// it while the client module is still being evaluated.
let statusStaleHook: () => void = () => {};

/** The routing layer marks the status query stale through this when the books are damaged. */
export function setStatusStaleHook(fn: () => void): void {
  statusStaleHook = fn;
}

export function markStatusStaleFromClient(): void {
  statusStaleHook();
}
