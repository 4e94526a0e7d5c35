// The engine's own sentence for a refused till call, or the shell's wording where the
// engine gave none.
import { DbError } from "@/base/db-error";
import { errorMessage } from "@/notify/errors";

export function engineSentence(error: unknown): string {
  if (error instanceof DbError && error.code && error.message.trim()) return error.message.trim();
  return errorMessage(error);
}
