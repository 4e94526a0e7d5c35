// Whether an action may be offered now: the frame supplies the real method gate (grants,
// modules, branches), which links lead to a screen the user may open, and whether the
// books are in the cloud; the kit only asks it, and adds whether the device is online.
import { createContext, useContext, useSyncExternalStore, type ReactElement, type ReactNode } from "react";
import { Tooltip } from "./tooltip";

export interface MethodGate {
  /** Whether the signed-in user may call this engine method. */
  allows(method: string): boolean;
  /** Whether a link to this path may be offered; absent, every link may. */
  shows?(path: string): boolean;
  /** The open books are cloud books: their writes need the network. */
  cloud?: boolean;
}

const allowAll: MethodGate = { allows: () => true };
const GateContext = createContext<MethodGate>(allowAll);

export function MethodGateProvider({ gate, children }: { gate: MethodGate; children: ReactNode }) {
  return <GateContext.Provider value={gate}>{children}</GateContext.Provider>;
}

/** Whether a link to a path may be offered: the frame's route gate, where there is one. */
export function useLinkShown(): (path: string) => boolean {
  const gate = useContext(GateContext);
  return (path) => gate.shows?.(path) ?? true;
}

function subscribeOnline(onChange: () => void) {
  window.addEventListener("online", onChange);
  window.addEventListener("offline", onChange);
  return () => {
    window.removeEventListener("online", onChange);
    window.removeEventListener("offline", onChange);
  };
}

export function useOnline(): boolean {
  return useSyncExternalStore(
    subscribeOnline,
    () => navigator.onLine,
    () => true,
  );
}

/** True when every named method is granted, online or not: a device book reads offline. */
export function useMethodsGranted(method?: string | readonly string[]): boolean {
  const gate = useContext(GateContext);
  if (!method) return true;
  const methods = typeof method === "string" ? [method] : method;
  return methods.every((name) => gate.allows(name));
}

/** True when every named method may be called now (online, and granted). */
export function useMethodsAllowed(method?: string | readonly string[]): boolean {
  const granted = useMethodsGranted(method);
  const online = useOnline();
  return !method || (online && granted);
}

export type WriteGate = "hidden" | "offline" | "ready";

export const OFFLINE_WAIT = "Changes wait until you're back online.";

/**
 * Whether a write control is offered: hidden when the engine or the user's grants
 * refuse a method it needs, held back with a reason while cloud books are offline
 * (a device book writes offline).
 */
export function useWriteGate(methods: readonly string[]): WriteGate {
  const gate = useContext(GateContext);
  const online = useOnline();
  if (!methods.every((method) => gate.allows(method))) return "hidden";
  return gate.cloud && !online ? "offline" : "ready";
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
