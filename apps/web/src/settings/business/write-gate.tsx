// Whether a write of this page is offered: hidden when the engine or the user's
// grants refuse a method it needs, held back with a reason while cloud books are
// offline.
import type { ReactElement } from "react";
import { useFrame } from "@/frame/frame-context";
import { Tooltip, useOnline } from "@/kit";

export type WriteGate = "hidden" | "offline" | "ready";

export const OFFLINE_WAIT = "Changes wait until you're back online.";

export function useWriteGate(methods: readonly string[]): WriteGate {
  const frame = useFrame();
  const online = useOnline();
  if (!methods.every((method) => frame.offers(method))) return "hidden";
  return frame.isCloud && !online ? "offline" : "ready";
}

/** The control as given, or with the offline reason around it. */
export function OfflineReason({ gate, children }: { gate: WriteGate; children: ReactElement }) {
  if (gate !== "offline") return children;
  return (
    <Tooltip content={OFFLINE_WAIT}>
      <span tabIndex={0}>{children}</span>
    </Tooltip>
  );
}
