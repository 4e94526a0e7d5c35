// Waiting for the page to have painted: two animation frames.
export function afterTwoFrames(): Promise<void> {
  return new Promise((resolve) => {
    requestAnimationFrame(() => requestAnimationFrame(() => resolve()));
  });
}

/**
 * Waiting for the boot page to be parsed: the entry module runs as soon as it has
 * arrived, which may be before the parser has reached the splash it writes into.
 */
export function documentParsed(doc: Document = document): Promise<void> {
  if (doc.readyState !== "loading") return Promise.resolve();
  return new Promise((resolve) => doc.addEventListener("DOMContentLoaded", () => resolve(), { once: true }));
}
