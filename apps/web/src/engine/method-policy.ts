// Questions the interface asks of the catalogue before it calls or offers a
// method: is the call a read, and may this user use it here.
import { BRANCH_SCOPED_METHODS, METHOD_POLICIES, READ_METHODS } from "./catalogue";

const branchScoped: ReadonlySet<string> = new Set(BRANCH_SCOPED_METHODS);

function stepMethod(step: unknown): string | undefined {
  if (typeof step !== "object" || step === null) return undefined;
  const method = (step as { method?: unknown }).method;
  return typeof method === "string" ? method : undefined;
}

/**
 * Whether the call only reads. A `batch` reads only when its first argument is a
 * list of steps that are all reads and none a nested `batch`.
 */
export function isReadMethod(method: string, args: unknown[]): boolean {
  if (method !== "batch") return READ_METHODS.has(method);
  const steps = args[0];
  if (!Array.isArray(steps)) return false;
  return steps.every((step) => {
    const name = stepMethod(step);
    return name !== undefined && name !== "batch" && READ_METHODS.has(name);
  });
}

export interface MethodContext {
  /** Module switches by id; a module missing here counts as on. */
  modules: Record<string, boolean>;
  grants: ReadonlySet<string>;
  branchRestricted: boolean;
}

/** Whether the frame and screens should offer a method to this user. */
export function methodAvailable(method: string, ctx: MethodContext): boolean {
  const policy = Object.hasOwn(METHOD_POLICIES, method) ? METHOD_POLICIES[method] : undefined;
  if (!policy) return true;
  if (ctx.branchRestricted && !branchScoped.has(method)) return false;
  if (policy.permission !== "" && !ctx.grants.has(policy.permission)) return false;
  if (policy.kind === "Read" || policy.module === "") return true;
  return ctx.modules[policy.module] !== false;
}
