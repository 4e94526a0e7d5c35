// The one table that turns a cloud error code into what the user reads, for
// every screen that changes something on the cloud-books service.
import { record } from "@/base/json-answer";
import { CloudApiError, browserOffline } from "./errors";

export const CLOUD_ERRORS: Record<string, string> = {
  UNAUTHORIZED: "Sign in again to keep working on these books.",
  FORBIDDEN: "You don't have access to this. Ask an Owner.",
  LAST_OWNER: "Every team needs an Owner. Make someone else an Owner first.",
  ROLE_IN_USE: "Someone still has this role. Give them another role first, and withdraw pending invites for it.",
  BUILTIN_ROLE: "Built-in roles can't be changed. Copy it and edit the copy.",
  ROLE_NOT_FOUND: "That role no longer exists. Refresh and try again.",
  INVALID_PERMISSION: "One of those permissions isn't available. Refresh and try again.",
  INVITE_UNAVAILABLE: "This invitation has expired, been used or been withdrawn. Ask for a new one.",
  EMAIL_MISMATCH: "This invitation is for a different email address.",
  EMAIL_FAILED: "The invitation email couldn't be sent. Check the address and try again.",
  CLOUD_DISABLED: "Cloud books are switched off here.",
  SECOND_FACTOR_SETUP: "Switch on two-step sign-in first. Your team needs it.",
  SESSION_TOO_OLD: "Your team asks everyone to sign in again after a while. Sign in again.",
  STEP_UP_REQUIRED: "Confirm it's you to make this change.",
  EMAIL_UNVERIFIED: "Sign in with a code sent to this email, then open the invitation again.",
  STAFF_UNKNOWN: "That email isn't a Tavoro support account.",
  SECOND_FACTOR_REQUIRED: "Sign in again and enter the code from your authenticator app.",
  CONFLICT: "This changed while you were working. Refresh and try again.",
  TOO_LARGE: "That is too large to upload.",
  OFFLINE: "You're offline. Connect and try again.",
  UNAVAILABLE: "Tavoro Cloud is not answering. Try again in a moment.",
};

/** The code of a failed cloud call; a network failure is OFFLINE only while the browser is offline. */
export function cloudCode(error: unknown): string {
  if (error instanceof CloudApiError) return error.code;
  if (error instanceof TypeError) return browserOffline() ? "OFFLINE" : "UNAVAILABLE";
  const code = record(error).code;
  return typeof code === "string" && code !== "" ? code : "UNAVAILABLE";
}

export function cloudMessage(error: unknown, extra: Record<string, string> = {}): string {
  const code = cloudCode(error);
  return extra[code] ?? CLOUD_ERRORS[code] ?? CLOUD_ERRORS.UNAVAILABLE!;
}
