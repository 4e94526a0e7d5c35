// The engine's own sentence for a refused approval step or request ("This document
// changed after it was submitted, so its approval was withdrawn. Submit it again."):
// its rules say what to do next better than a general wording of the code could.
import { DbError } from "@/base/db-error";
import { errorMessage } from "@/notify/errors";

export function approvalSentence(error: unknown): string {
  if (!(error instanceof DbError) || !error.code) return errorMessage(error);
  const own = error.message.trim();
  if (!own) return errorMessage(error);
  return /[.!?]$/.test(own) ? own : `${own}.`;
}
