// Book settings the frame and the screens read from the book's meta keys, under
// one query key per meta key so a write of that key marks its readers stale.
import { useQueries } from "@tanstack/react-query";
import { metaQuery } from "@/books/book-reads";

/** The meta values by key: undefined while loading or when the read failed. */
export function useMetaValues(keys: readonly string[], enabled: boolean): Record<string, string | null | undefined> {
  // A card whose setting cannot be read shows without it rather than reporting.
  const results = useQueries({
    queries: keys.map((key) => ({ ...metaQuery(key), enabled, meta: { inlineError: true } })),
  });
  const values: Record<string, string | null | undefined> = {};
  keys.forEach((key, at) => {
    values[key] = results[at]?.data;
  });
  return values;
}

export function parseJsonObject(text: string | null | undefined): Record<string, unknown> | null {
  if (!text) return null;
  try {
    const value: unknown = JSON.parse(text);
    return typeof value === "object" && value !== null && !Array.isArray(value) ? (value as Record<string, unknown>) : null;
  } catch {
    return null;
  }
}
