// Leaving a screen that holds a form not yet saved, through the app's own navigation,
// asks first, so nothing typed is lost without a word; a form may also have the
// window's closing ask. One question serves every form: each counts itself among the
// unsaved forms (the kit's forms do so by themselves) and the page asks over them all.
import { useBlocker } from "@tanstack/react-router";
import { ConfirmDialog, firstUnsavedForm, LEAVE_WORDS, unsavedAsksOnClosing, useAnyUnsavedForm, useUnsavedForm } from "@/kit";

export const LEAVE_BODY = LEAVE_WORDS.description;

export interface LeaveQuestion {
  /** The form saved and goes on by itself: its next navigation leaves without asking. */
  release: () => void;
}

/** A screen's own input, other than a kit form's, counted among the unsaved forms. */
export function useLeaveQuestion(dirty: boolean, { name = "", body, onClosingWindow = false }: { name?: string; body?: string; onClosingWindow?: boolean } = {}): LeaveQuestion {
  const release = useUnsavedForm(name, dirty, { ...(body !== undefined ? { body } : {}), onClosingWindow });
  return { release };
}

/**
 * The page's one question before a navigation leaves unsaved input behind. A change of
 * the search alone stays on the screen (a dialog opened or closed through it asks for
 * itself), so only a move to another screen asks. The router waits on a blocker before
 * every navigation, so one stands only while some input is unsaved: two navigations in
 * a row elsewhere (a save that opens what it saved, then closes its dialog) stay in order.
 */
export function LeaveGuard() {
  return useAnyUnsavedForm() ? <UnsavedBlocker /> : null;
}

function UnsavedBlocker() {
  const blocker = useBlocker({
    shouldBlockFn: ({ current, next }) => current.pathname !== next.pathname && firstUnsavedForm() !== null,
    enableBeforeUnload: unsavedAsksOnClosing,
    withResolver: true,
  });
  return (
    <ConfirmDialog
      open={blocker.status === "blocked"}
      onOpenChange={(open) => !open && blocker.reset?.()}
      title={LEAVE_WORDS.title}
      description={firstUnsavedForm()?.body ?? LEAVE_BODY}
      cancelLabel={LEAVE_WORDS.cancelLabel}
      confirmLabel={LEAVE_WORDS.confirmLabel}
      destructive
      onConfirm={() => blocker.proceed?.()}
    />
  );
}
