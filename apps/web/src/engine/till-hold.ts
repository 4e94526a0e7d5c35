// While a cashier holds this device's till (or PINs are on and nobody holds it),
// the engine holds back every write the cashier's role may not make. Such a write
// is not lost: the page asks for a manager's PIN in place, switches that manager
// in, and makes the same call again. The till's own calls carry a manager's proof
// in their arguments and ask for it themselves, so they are left to the till.
import { DbError } from "@/base/db-error";

export const TILL_HELD_CODES = ["MANAGER_PIN_REQUIRED", "TILL_LOCKED"] as const;
export type TillHeldCode = (typeof TILL_HELD_CODES)[number];

/** Asks for a PIN that lets the held call go on: true once someone who may make it holds the till. */
export type TillHoldHandler = (code: TillHeldCode, method: string) => Promise<boolean>;

let handler: TillHoldHandler | null = null;

/** The page's prompt registers itself here while it is mounted; null takes it away. */
export function setTillHoldHandler(next: TillHoldHandler | null): void {
  handler = next;
}

// The till's calls (posCheckout, posClose…; not postEntry) and the PIN list's save
// take a `manager` proof themselves.
function tillsOwnCall(method: string): boolean {
  return /^pos[A-Z]/.test(method) || method === "saveStaffPin";
}

// A setting the page keeps for itself (a checklist step, a backup's stamp) is written
// in the background, not by a person waiting on it: it fails as before, unasked.
const BACKGROUND_WRITES = new Set(["setMeta"]);

// Only a write a person just asked for is worth a PIN: one made while the page is in
// front of them and soon after they pressed or typed something.
function aPersonIsActing(): boolean {
  if (typeof document !== "undefined" && document.visibilityState === "hidden") return false;
  const activation = typeof navigator !== "undefined" ? (navigator as { userActivation?: { isActive: boolean } }).userActivation : undefined;
  return activation?.isActive ?? true;
}

export function tillHeldCode(failure: DbError, method: string): TillHeldCode | null {
  if (tillsOwnCall(method) || BACKGROUND_WRITES.has(method) || !aPersonIsActing()) return null;
  return (TILL_HELD_CODES as readonly string[]).includes(failure.code ?? "") ? (failure.code as TillHeldCode) : null;
}

export const TILL_HOLD_CANCELLED = "The till stayed with its cashier, so this was not done.";

// A locked till gives way to a cashier, who may still lack the right: then a
// manager is asked for too. Past that the engine's answer stands.
const MOST_PROMPTS_PER_CALL = 2;

/**
 * Makes the call again after the till held it back (`failure`), once a prompt
 * switched in someone who may make it. A dismissed prompt ends the action as
 * cancelled, which no toast repeats; anything else fails as the engine said.
 */
export async function throughTillHold<T>(method: string, call: () => Promise<T>, failure: DbError): Promise<T> {
  let held = failure;
  for (let prompts = 0; ; prompts += 1) {
    const code = tillHeldCode(held, method);
    if (!code || !handler || prompts === MOST_PROMPTS_PER_CALL) throw held;
    // A prompt that could not ask (the till unreadable) leaves the engine's answer standing.
    const switched = await handler(code, method).catch(() => {
      throw held;
    });
    if (!switched) throw new DbError(TILL_HOLD_CANCELLED, "CANCELLED");
    try {
      return await call();
    } catch (error) {
      if (!(error instanceof DbError)) throw error;
      held = error;
    }
  }
}
