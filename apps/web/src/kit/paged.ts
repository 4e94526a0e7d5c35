// The words of a list read a page at a time: how much of it is loaded, and the
// button that loads the next page.

/** "100 of 250" while pages remain, else "250 entries". */
export function pagedCountLabel(loaded: number, total: number, locale?: string): string {
  const group = (n: number) => n.toLocaleString(locale);
  if (loaded < total) return `${group(loaded)} of ${group(total)}`;
  return `${group(total)} ${total === 1 ? "entry" : "entries"}`;
}

/** "Show more (150 left)", or nothing once every row is loaded. */
export function showMoreLabel(loaded: number, total: number, locale?: string): string | null {
  const left = total - loaded;
  return left > 0 ? `Show more (${left.toLocaleString(locale)} left)` : null;
}
