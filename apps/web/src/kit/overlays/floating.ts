// How every list and panel the kit floats beside its trigger is placed. Drawn inside a
// dialog, a list would be cut off by the dialog's scrolling box, and a click on an option
// hidden there would fall on the dialog's backdrop. So it is drawn at the document's end,
// next to the dialog it belongs to (still the dialog's as far as focus and outside clicks
// go), above every dialog and the prompts over them, and never taller than the room the
// window leaves on the side it opened to.
//
// Tab order is kept by the kit (see leave-by-tab.ts), not by the library's focus guards:
// one of those guards asks for a frame that nothing cancels, and that frame moves focus.
export const FLOATING = { portal: true, gutter: 4, preserveTabOrder: false } as const;

/** Above dialogs (z-50) and the prompts over them (z-[60]). */
export const FLOATING_LAYER = "z-[70]";

/** A list that scrolls within the room the viewport leaves it, at most 18rem tall. */
export const FLOATING_LIST = `${FLOATING_LAYER} max-h-[min(18rem,var(--popover-available-height))] overflow-y-auto`;
