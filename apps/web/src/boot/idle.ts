// Whether the page is idle enough to be reloaded under the user: visible, nothing
// being typed into, no form or dialog on screen, and no input for a while.
// Touching the notifications does not count as work on the page, so the update
// toast's own button can apply the update.
export const IDLE_AFTER_MS = 5_000;

const ACTIVITY_EVENTS = ["input", "pointerdown", "keydown", "wheel", "touchstart"] as const;

function inNotifications(target: EventTarget | null): boolean {
  return target instanceof Element && target.closest("[data-toaster]") !== null;
}

function shown(element: Element): boolean {
  if (element.closest("[hidden]")) return false;
  return getComputedStyle(element).display !== "none";
}

function editing(active: Element | null): boolean {
  if (!active) return false;
  if (active instanceof HTMLElement && active.isContentEditable) return true;
  if (active instanceof HTMLTextAreaElement || active instanceof HTMLSelectElement) return true;
  if (!(active instanceof HTMLInputElement)) return false;
  return !["button", "submit", "reset", "checkbox", "radio", "range", "color", "file"].includes(
    active.type,
  );
}

export interface IdleWatch {
  isIdle: () => boolean;
  stop: () => void;
}

export function watchIdle(now: () => number = Date.now, doc: Document = document): IdleWatch {
  let lastActivity = now();
  const onActivity = (event: Event) => {
    if (!inNotifications(event.target)) lastActivity = now();
  };
  for (const name of ACTIVITY_EVENTS) doc.addEventListener(name, onActivity, true);
  return {
    isIdle: () =>
      doc.visibilityState === "visible" &&
      !editing(doc.activeElement) &&
      ![...doc.querySelectorAll("form, dialog[open], [role='dialog'], [role='alertdialog']")].some(
        shown,
      ) &&
      now() - lastActivity >= IDLE_AFTER_MS,
    stop: () => {
      for (const name of ACTIVITY_EVENTS) doc.removeEventListener(name, onActivity, true);
    },
  };
}
