// Validation messages as people see them: texts or anything with a message, trimmed,
// empty ones dropped and each shown once (two validators may say the same thing).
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
    const trimmed = text.trim();
    if (trimmed) seen.add(trimmed);
  }
  return [...seen];
}
