// Printing: the page is printed under a given title, and `PrintOnly` content exists only on
// paper. A dark theme is switched off while printing so the paper stays white.
import { useEffect, useState, type ReactNode } from "react";
import { createPortal } from "react-dom";

export const TITLE_RESTORE_MS = 60_000;

export function printDocument(title: string): void {
  const previous = document.title;
  document.title = title;
  let restored = false;
  const restore = () => {
    if (restored) return;
    restored = true;
    document.title = previous;
    window.removeEventListener("afterprint", restore);
    clearTimeout(timer);
  };
  const timer = setTimeout(restore, TITLE_RESTORE_MS);
  window.addEventListener("afterprint", restore);
  window.print();
}

const PRINT_ROOT_ID = "print-only-root";
const PRINT_STYLE_ID = "print-only-style";
const PRINT_CSS = `#${PRINT_ROOT_ID}{display:none}@media print{body.has-print-only>*:not(#${PRINT_ROOT_ID}){display:none!important}#${PRINT_ROOT_ID}{display:block}}`;

function printRoot(): HTMLElement {
  let root = document.getElementById(PRINT_ROOT_ID);
  if (!root) {
    root = document.createElement("div");
    root.id = PRINT_ROOT_ID;
    document.body.appendChild(root);
  }
  if (!document.getElementById(PRINT_STYLE_ID)) {
    const style = document.createElement("style");
    style.id = PRINT_STYLE_ID;
    style.textContent = PRINT_CSS;
    document.head.appendChild(style);
  }
  return root;
}

export function PrintOnly({ children }: { children: ReactNode }) {
  // The root is one element of the page, found or made once; every PrintOnly shares it.
  const [root] = useState(printRoot);
  useEffect(() => {
    document.body.classList.add("has-print-only");
    const html = document.documentElement;
    let wasDark = false;
    const before = () => {
      wasDark = html.classList.contains("dark");
      html.classList.remove("dark");
    };
    const after = () => {
      if (wasDark) html.classList.add("dark");
      wasDark = false;
    };
    window.addEventListener("beforeprint", before);
    window.addEventListener("afterprint", after);
    return () => {
      document.body.classList.remove("has-print-only");
      window.removeEventListener("beforeprint", before);
      window.removeEventListener("afterprint", after);
    };
  }, []);
  return createPortal(children, root);
}
