// A picture of the whole page that never narrows it. Chromium's own full-page capture
// measures the page by shrinking its window to 1×1 px for a moment. A page busy enough to
// render in that moment swaps each wide layout for its narrow one (an inline picker for its
// drawer), and what the swap drops (an open list, the text typed into it) is gone when the
// window comes back. Growing the window to the page's height keeps its width, so nothing
// the width decides changes.

/** Writes the whole of `page` to `file`, its window as wide as it is. */
export async function fullPageShot(page, file, { timeout } = {}) {
  const viewport = page.viewportSize();
  if (!viewport) return page.screenshot({ path: file, fullPage: true, timeout });
  const height = await page.evaluate(() => {
    const root = globalThis.document.documentElement;
    return Math.max(root.scrollHeight, globalThis.document.body?.scrollHeight ?? 0);
  });
  if (height <= viewport.height) return page.screenshot({ path: file, timeout });
  await page.setViewportSize({ width: viewport.width, height });
  try {
    return await page.screenshot({ path: file, timeout });
  } finally {
    await page.setViewportSize(viewport);
  }
}
