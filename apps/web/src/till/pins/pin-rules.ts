// What a typed PIN may hold and when it is long enough: digits only, at most six; a
// manager's PIN has all six, a cashier's at least four.
import { DbError } from "@/base/db-error";

export const PIN_MAX_DIGITS = 6;
export const MANAGER_PIN_DIGITS = 6;
export const CASHIER_PIN_MIN_DIGITS = 4;

export type TillRole = "cashier" | "manager";

/** The typed text kept as a PIN: its digits, at most six. */
export function pinEntry(text: string): string {
  return text.replace(/\D/g, "").slice(0, PIN_MAX_DIGITS);
}

export function pinComplete(pin: string, role: TillRole): boolean {
  if (!/^\d*$/.test(pin) || pin.length > PIN_MAX_DIGITS) return false;
  return role === "manager" ? pin.length === MANAGER_PIN_DIGITS : pin.length >= CASHIER_PIN_MIN_DIGITS;
}

export const MANAGER_PIN_REQUIRED = "MANAGER_PIN_REQUIRED";
export const STOCK_CONFIRMATION_REQUIRED = "STOCK_CONFIRMATION_REQUIRED";

export const errorCode = (error: unknown) => (error instanceof DbError ? error.code : undefined);

/** A PIN that the engine turned down: the dialog that asked for it stays open to try again. */
export function pinRefused(error: unknown): boolean {
  const code = errorCode(error);
  return code === "PIN_WRONG" || code === "PIN_LOCKED" || code === MANAGER_PIN_REQUIRED || (code === "NOT_FOUND" && error instanceof DbError && /PIN/.test(error.message));
}
