// Leaving a screen whose form holds input not yet saved through the app's own
// navigation asks first, so nothing typed is lost without a word; a screen may also
// have the window's closing ask.
import { useBlocker } from "@tanstack/react-router";
import { useEffect, useRef, type ReactNode } from "react";
import { ConfirmDialog } from "@/kit";

export interface LeaveQuestion {
  /** The dialog, placed anywhere in the screen. */
  element: ReactNode;
  /** The form saved and goes on by itself: its next navigation leaves without asking. */
  release: () => void;
}

export function useLeaveQuestion(dirty: boolean, { body = "What you typed here is lost.", onClosingWindow = false }: { body?: string; onClosingWindow?: boolean } = {}): LeaveQuestion {
  // Read when the navigation happens, which may be in the same moment a save lands.
  const unsaved = useRef(dirty);
  const released = useRef(false);
  useEffect(() => {
    unsaved.current = dirty;
  }, [dirty]);
  const asks = () => unsaved.current && !released.current;
  const blocker = useBlocker({ shouldBlockFn: asks, enableBeforeUnload: () => onClosingWindow && asks(), withResolver: true });
  const element = (
    <ConfirmDialog
      open={blocker.status === "blocked"}
      onOpenChange={(open) => !open && blocker.reset?.()}
      title="Leave without saving?"
      description={body}
      cancelLabel="Stay"
      confirmLabel="Leave"
      destructive
      onConfirm={() => blocker.proceed?.()}
    />
  );
  return {
    element,
    release: () => {
      released.current = true;
    },
  };
}
