// Tab from a floating list or panel goes on to the field after its trigger, as if the list
// stood right after it; Shift+Tab goes back to the trigger. The overlay library keeps that
// order with focus guards around what it floats, but at the page's end one of them asks for
// a frame that nothing cancels, "focus the tabbable after the one focused then". Run after
// the list has gone, that frame took focus from wherever a person was typing. So the kit's
// floating things keep no guards, and focus is moved here, at once, by the key itself.
import * as Ariakit from "@ariakit/react";
import type { KeyboardEvent } from "react";

const TABBABLE = "a[href], button, input:not([type='hidden']), select, textarea, [tabindex], [contenteditable='true']";

export function tabbables(root: ParentNode): HTMLElement[] {
  return [...root.querySelectorAll<HTMLElement>(TABBABLE)].filter((element) => element.tabIndex >= 0 && !element.matches(":disabled") && !element.closest("[hidden], [inert]"));
}

/** Tab within the panel stays the browser's; only the step out of it is taken. */
function leavesPanel(panel: HTMLElement, back: boolean): boolean {
  const inside = tabbables(panel);
  const focused = document.activeElement;
  if (inside.length === 0 || focused === panel) return inside.length === 0 || back;
  return focused === (back ? inside[0] : inside.at(-1));
}

function focusAfter(trigger: HTMLElement, panel: HTMLElement): void {
  const all = tabbables(document);
  for (const next of all.slice(all.indexOf(trigger) + 1)) {
    if (panel.contains(next)) continue;
    // What the page hides refuses focus; the next one is tried.
    next.focus();
    if (document.activeElement === next) return;
  }
  trigger.focus();
}

/**
 * The key handler for a floating thing's panel. A list (a menu, a select's options) is one
 * stop: Tab leaves it from any option. A panel of fields is left from its last or first one.
 */
export function useLeaveByTab(kind: "list" | "panel"): (event: KeyboardEvent<HTMLElement>) => void {
  const store = Ariakit.usePopoverContext();
  return (event) => {
    if (event.key !== "Tab" || event.altKey || event.ctrlKey || event.metaKey || event.defaultPrevented || !store) return;
    const trigger = store.getState().disclosureElement;
    const panel = event.currentTarget;
    if (!trigger || (kind === "panel" && !leavesPanel(panel, event.shiftKey))) return;
    event.preventDefault();
    if (event.shiftKey) trigger.focus();
    else focusAfter(trigger, panel);
    store.hide();
  };
}
