// A PDF page's positioned text items as the text lines a reader parses, and the limits
// past which a PDF is too big to read here.

export interface TextItem {
  text: string;
  x: number;
  y: number;
}

export const PDF_LIMITS = { pages: 200, itemsPerPage: 20_000, items: 400_000 } as const;

// Rows a point or two apart are one printed line; the nearest candidate wins.
const NEAR = [0, -1, 1, -2, 2] as const;

/** One page's lines, top down, each item's trimmed text joined left to right. */
export function pageLines(items: readonly TextItem[]): string[] {
  const lines = new Map<number, TextItem[]>();
  for (const item of items) {
    const text = item.text.trim();
    if (!text) continue;
    const y = Math.round(item.y);
    const at = NEAR.map((step) => y + step).find((candidate) => lines.has(candidate));
    const line = at === undefined ? undefined : lines.get(at);
    if (line) line.push({ text, x: item.x, y });
    else lines.set(y, [{ text, x: item.x, y }]);
  }
  return [...lines.entries()]
    .sort(([a], [b]) => b - a)
    .map(([, line]) =>
      line
        .sort((a, b) => a.x - b.x)
        .map((item) => item.text)
        .join(" "),
    );
}

/** The pages' lines as one text. */
export function joinPages(pages: readonly string[][]): string {
  return pages.flat().join("\n");
}

/** Counts items as pages are read; true once a limit is passed. */
export class PdfBudget {
  private total = 0;

  pagesTooMany(pages: number): boolean {
    return pages > PDF_LIMITS.pages;
  }

  pageTooBig(items: number): boolean {
    this.total += items;
    return items > PDF_LIMITS.itemsPerPage || this.total > PDF_LIMITS.items;
  }
}
