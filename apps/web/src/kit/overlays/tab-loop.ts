// Tab and Shift+Tab go round a modal dialog. Everything outside it is inert, so the browser's
// step past its last or before its first field lands on the page itself, and the next key
// typed goes nowhere: the step is taken here instead, by the key itself.
import type { KeyboardEvent } from "react";
import { tabbables } from "./leave-by-tab";

// A group of radio buttons is one stop of the tab order, whichever of them holds focus.
function sameStop(focused: HTMLElement, stop: HTMLElement): boolean {
  if (focused === stop) return true;
  const radio = (element: HTMLElement): element is HTMLInputElement => element instanceof HTMLInputElement && element.type === "radio";
  return radio(focused) && radio(stop) && focused.name !== "" && focused.name === stop.name && focused.form === stop.form;
}

export function loopTab(event: KeyboardEvent<HTMLElement>): void {
  if (event.key !== "Tab" || event.altKey || event.ctrlKey || event.metaKey || event.defaultPrevented) return;
  const dialog = event.currentTarget;
  const focused = document.activeElement;
  // A key from a dialog or list opened over this one (in a portal of its own) is theirs.
  if (!(focused instanceof HTMLElement) || !dialog.contains(focused)) return;
  const inside = tabbables(dialog);
  if (inside.length === 0) return;
  const first = inside[0]!;
  const last = inside.at(-1)!;
  if (event.shiftKey ? !sameStop(focused, first) && focused !== dialog : !sameStop(focused, last)) return;
  event.preventDefault();
  const target = event.shiftKey ? last : first;
  // Into a group of radio buttons, focus goes to the chosen one, as the browser's own Tab does.
  const chosen = target instanceof HTMLInputElement && target.type === "radio" ? inside.find((each) => sameStop(each, target) && (each as HTMLInputElement).checked) : undefined;
  (chosen ?? target).focus();
}
