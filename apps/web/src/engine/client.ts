// stand-in until its owner's module lands
// The engine client of the open business, reduced to a pass-through to db_request.
import { currentBusinessId } from "@/device/businesses";
import { invoke } from "@/host/desktop";

export type DbClient = Record<string, (...args: unknown[]) => Promise<any>>;

type Transport = (method: string, args: unknown[]) => Promise<unknown>;

export function createDbClient(target: Transport): DbClient {
  return new Proxy({} as DbClient, {
    get: (_, method) =>
      typeof method === "string" && method !== "then"
        ? (...args: unknown[]) => target(method, args)
        : undefined,
  });
}

export const db: DbClient = createDbClient((method, args) =>
  invoke("db_request", { businessId: currentBusinessId(), method, args }),
);

let staleHook: (() => void) | undefined;

export function setStatusStaleHook(fn: () => void): void {
  staleHook = fn;
  void staleHook;
}

export async function closeBooks(_timeoutMs?: number): Promise<boolean> {
  return true;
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
