// Validation messages as people see them: texts or anything with a message, trimmed,
// empty ones dropped and each shown once (two validators may say the same thing). Each
// reads as the sentence it is, with its stop, whoever wrote it: a check of the form, of
// a field, or the engine.
import { asSentence } from "@/notify/errors";

export function errorMessages(errors: readonly unknown[] | Record<string, unknown> | undefined | null): string[] {
  if (!errors) return [];
  const list = Array.isArray(errors) ? errors : Object.values(errors);
  const seen = new Set<string>();
  for (const entry of list.flat(1)) {
    const text =
      typeof entry === "string"
        ? entry
        : entry && typeof entry === "object" && typeof (entry as { message?: unknown }).message === "string"
          ? (entry as { message: string }).message
          : "";
    const sentence = asSentence(text);
    if (sentence) seen.add(sentence);
  }
  return [...seen];
}
