// Screen-width breakpoints of the interface, in pixels (minimum widths).
import { useSyncExternalStore } from "react";

export const BREAKPOINTS = { sm: 640, md: 768, lg: 1024, xl: 1280 } as const;

function query(px: number): MediaQueryList | null {
  return typeof window !== "undefined" && typeof window.matchMedia === "function"
    ? window.matchMedia(`(min-width: ${px}px)`)
    : null;
}

export function widthAtLeast(px: number): boolean {
  const list = query(px);
  if (list) return list.matches;
  return typeof window !== "undefined" && window.innerWidth >= px;
}

function subscribe(px: number, onChange: () => void): () => void {
  const list = query(px);
  list?.addEventListener("change", onChange);
  window.addEventListener("resize", onChange);
  return () => {
    list?.removeEventListener("change", onChange);
    window.removeEventListener("resize", onChange);
  };
}

/** Whether the window is at least `px` wide, kept up to date as it resizes. */
export function useMinWidth(px: number): boolean {
  return useSyncExternalStore(
    (onChange) => subscribe(px, onChange),
    () => widthAtLeast(px),
    () => true,
  );
}

export function useIsTouch(): boolean {
  return typeof window !== "undefined" && typeof window.matchMedia === "function"
    ? window.matchMedia("(pointer: coarse)").matches
    : false;
}
