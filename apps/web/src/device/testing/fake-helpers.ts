// The book helpers as the device tests need them: ids as the engine accepts
// them and a lock name per business. Only for tests.
export function fakeHelperRequest(name: string, args: unknown[]): unknown {
  if (name === "isBusinessId") return typeof args[0] === "string" && /^[a-z0-9]{8,32}$/.test(args[0]);
  if (name === "booksLayout") return { lockName: `tavoro-book-lock:${String(args[0])}` };
  throw new Error(`No fake for ${name}`);
}
