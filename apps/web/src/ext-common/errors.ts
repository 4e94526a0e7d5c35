// The extension engine's refusals the screens answer in their own way (a refusal is
// worded by `engineSentence`, as every screen's is).
import { DbError } from "@/base/db-error";

export function isNoteRequired(error: unknown): boolean {
  return error instanceof DbError && error.code === "NOTE_REQUIRED";
}
