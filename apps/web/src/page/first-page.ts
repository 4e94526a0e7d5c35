// A long list read whole, with its first rows asked for first: the engine answers a
// page of them at once where the whole list of a large book takes a second or more
// to read and carry, so a screen draws its first page while the rest comes. The
// whole list replaces the page once it is here; the page is never read again then.
import { useQuery, useQueryClient, type QueryKey, type UseQueryOptions } from "@tanstack/react-query";

/** The rows a screen's first page asks for: more than a screen of the longest list shows. */
export const FIRST_PAGE_ROWS = 100;

export interface FirstPageFirst<T> {
  /** The whole list, else its first page, else undefined while neither is here. */
  rows: T[] | undefined;
  /** The whole list is here: counts, totals and exports may be taken from `rows`. */
  complete: boolean;
  /** Neither the whole list nor its first page is here yet. */
  pending: boolean;
  /** The whole list could not be read. */
  failed: boolean;
}

/**
 * `whole` is the list's read; `firstPage(limit)` reads the same list's first `limit`
 * rows in the same order. A first page the engine refuses (one that takes no limit)
 * is left out quietly: the screen waits for the whole list as before.
 */
export function useFirstPageFirst<T, Key extends QueryKey>(whole: UseQueryOptions<T[], Error, T[], Key> & { queryKey: Key }, firstPage: (limit: number) => Promise<T[]>): FirstPageFirst<T> {
  const client = useQueryClient();
  const wholeHere = client.getQueryData(whole.queryKey) !== undefined;
  // Asked for before the whole list, so the engine, which answers a book's reads in
  // turn, answers it first.
  const first = useQuery({
    queryKey: [...whole.queryKey, "first", FIRST_PAGE_ROWS],
    queryFn: () => firstPage(FIRST_PAGE_ROWS),
    enabled: !wholeHere,
    meta: { inlineError: true },
  });
  const all = useQuery(whole);
  const rows = all.data ?? first.data;
  return { rows, complete: all.isSuccess, pending: rows === undefined && all.isPending, failed: all.isError };
}
