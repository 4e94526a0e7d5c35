// Test helpers of the kit: the window width the responsive parts read, and the browser
// functions jsdom lacks that the overlay primitives call.
if (typeof window !== "undefined") {
  const css = (globalThis.CSS ?? {}) as { supports?: (...args: string[]) => boolean };
  if (typeof css.supports !== "function") {
    Object.defineProperty(globalThis, "CSS", { configurable: true, value: { ...css, supports: () => false } });
  }
  if (typeof Element.prototype.scrollIntoView !== "function") Element.prototype.scrollIntoView = () => {};
  // jsdom lays nothing out, so every element would count as hidden and never take focus
  // back from a closing dialog.
  const connected = HTMLElement.prototype.getClientRects;
  HTMLElement.prototype.getClientRects = function getClientRects(this: HTMLElement) {
    const rects = connected.call(this);
    return rects.length > 0 || !this.isConnected ? rects : ([new DOMRect(0, 0, 10, 10)] as unknown as DOMRectList);
  };
}

export function setWindowWidth(width: number): void {
  Object.defineProperty(window, "innerWidth", { configurable: true, writable: true, value: width });
  window.dispatchEvent(new Event("resize"));
}
