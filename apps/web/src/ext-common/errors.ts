// How the extension screens word an engine failure: the engine's own sentence where
// it gave one (a refusal says what stops the step), else the interface's message.
import { DbError } from "@/base/db-error";
import { errorMessage } from "@/notify/errors";

export function extErrorText(error: unknown): string {
  if (error instanceof DbError && error.code && error.message.trim()) return error.message.trim();
  return errorMessage(error);
}

export function isNoteRequired(error: unknown): boolean {
  return error instanceof DbError && error.code === "NOTE_REQUIRED";
}
