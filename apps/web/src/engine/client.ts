// stand-in until its owner's module lands
// The engine client of the open business.

export type DbClient = Record<string, (...args: unknown[]) => Promise<any>>;

export function createDbClient(_target: unknown): DbClient {
  throw new Error("The engine client is not available.");
}

export const db: DbClient = new Proxy({} as DbClient, {
  get: () => () => Promise.reject(new Error("The engine client is not available.")),
});

export function closeBooks(_timeoutMs?: number): Promise<boolean> {
  return Promise.resolve(true);
}

export function isReadMethod(_method: string, _args: unknown[]): boolean {
  return false;
}

export function methodAvailable(
  _method: string,
  _ctx: { modules: Record<string, boolean>; grants: ReadonlySet<string>; branchRestricted: boolean },
): boolean {
  return true;
}

export function setStatusStaleHook(_fn: () => void): void {}
