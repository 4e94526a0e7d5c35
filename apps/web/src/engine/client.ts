// stand-in until its owner's module lands
export type DbClient = Record<string, (...args: unknown[]) => Promise<any>>;

const unavailable = () => Promise.reject(new Error("The engine client is not available yet."));

export function createDbClient(_target: unknown): DbClient {
  return new Proxy({}, { get: () => unavailable }) as DbClient;
}

export const db: DbClient = createDbClient(null);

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
  return false;
}

export function setStatusStaleHook(_fn: () => void): void {}
