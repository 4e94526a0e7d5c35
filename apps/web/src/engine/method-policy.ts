// Questions the interface asks of the catalogue before it calls or offers a
// method: is the call a read, does the engine serve the method at all, and may
// this user use it here.
import { BRANCH_SCOPED_METHODS, METHOD_POLICIES, READ_METHODS, type MethodPolicy } from "./catalogue";

const branchScoped: ReadonlySet<string> = new Set(BRANCH_SCOPED_METHODS);

function policyOf(method: string): MethodPolicy | undefined {
  return Object.hasOwn(METHOD_POLICIES, method) ? METHOD_POLICIES[method] : undefined;
}

/** The engine's answer to a method it has no body for. */
export const UNSERVED_MESSAGE = "Unknown database request";

function stepMethod(step: unknown): string | undefined {
  if (typeof step !== "object" || step === null) return undefined;
  const method = (step as { method?: unknown }).method;
  return typeof method === "string" ? method : undefined;
}

/**
 * Whether the call only reads. A `batch` reads only when its first argument is a
 * list of steps that are all reads and none a nested `batch`; the assistant's
 * `aiExecute` when the method it names reads.
 */
export function isReadMethod(method: string, args: unknown[]): boolean {
  if (method === "aiExecute") return typeof args[0] === "string" && args[0] !== "aiExecute" && READ_METHODS.has(args[0]);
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

/**
 * Whether the engine answers the method: a registry row that no engine body or
 * host serves yet answers "Unknown database request" whatever the arguments.
 * A name outside the catalogue is left to the engine to answer.
 */
export function methodServed(method: string): boolean {
  return policyOf(method)?.served !== false;
}

/**
 * Whether a failure is the engine saying it has no such method. A caller treats
 * it as a closed gate: it hides what needed the method and reports nothing (a
 * book written by a newer engine, or a host that does not serve the method).
 */
export function isUnservedError(error: unknown): boolean {
  if (typeof error !== "object" || error === null) return false;
  const { code, message } = error as { code?: unknown; message?: unknown };
  return code === "INVALID_INPUT" && message === UNSERVED_MESSAGE;
}

/**
 * Whether this user may use a method of this policy here, leaving aside whether
 * anything serves it: a branch-restricted member only the branch-scoped
 * methods, a permission only with its grant, and a method that is not a read
 * only while its module is on (a module missing from the list counts as on).
 */
export function policyAllows(method: string, policy: MethodPolicy, ctx: MethodContext): boolean {
  if (ctx.branchRestricted && !branchScoped.has(method)) return false;
  if (policy.permission !== "" && !ctx.grants.has(policy.permission)) return false;
  if (policy.kind === "Read" || policy.module === "") return true;
  return ctx.modules[policy.module] !== false;
}

/**
 * Whether the frame and screens should offer a method to this user: a method of
 * the catalogue only when something serves it and the user may use it here; a
 * name outside the catalogue is left to the engine.
 */
export function methodAvailable(method: string, ctx: MethodContext): boolean {
  const policy = policyOf(method);
  if (!policy) return true;
  return policy.served && policyAllows(method, policy, ctx);
}
