// Whether an action may be offered now: the frame supplies the real method gate (grants,
// modules, branches); the kit only asks it, and adds whether the device is online.
import { createContext, useContext, useSyncExternalStore, type ReactNode } from "react";

export interface MethodGate {
  /** Whether the signed-in user may call this engine method. */
  allows(method: string): boolean;
}

const allowAll: MethodGate = { allows: () => true };
const GateContext = createContext<MethodGate>(allowAll);

export function MethodGateProvider({ gate, children }: { gate: MethodGate; children: ReactNode }) {
  return <GateContext.Provider value={gate}>{children}</GateContext.Provider>;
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
