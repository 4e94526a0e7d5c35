// The engine's own sentence for a refusal ("This group period is already locked."):
// its rules say what to do next better than a general wording of its code could.
// Where it gave none, the shell's wording of the code. Every screen words a refusal
// so, each a sentence with its full stop.
import { DbError } from "@/base/db-error";
import { asSentence, errorMessage } from "./errors";

export function engineSentence(error: unknown): string {
  const own = error instanceof DbError && error.code ? error.message.trim() : "";
  return own ? asSentence(own) : errorMessage(error);
}
