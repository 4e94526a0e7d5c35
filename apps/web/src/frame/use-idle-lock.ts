// Mounts the idle lock in the frame of a cloud book, with the team's minutes from the
// cloud management service and the sign-in layer's sign-out.
import { useEffect } from "react";
import { activeBusiness } from "@/device/businesses";
import { cloudApi } from "@/online/cloud-api";
import { authClient } from "@/signin/auth-client";
import { signOut, useSession } from "@/signin/session";
import { startIdleLock } from "./idle-lock";

function idleMinutesOf(settings: Record<string, unknown>): number {
  const security = settings.security;
  const value = typeof security === "object" && security !== null ? (security as Record<string, unknown>).idleMinutes : undefined;
  if (typeof value !== "number") throw new Error("no idle minutes");
  return value;
}

/** Mounts the idle lock while a cloud book is open with a signed-in session. */
export function useIdleLock(isCloud: boolean): void {
  const { session } = useSession(isCloud);
  const business = activeBusiness();
  const bookId = isCloud && business.mode === "cloud" && typeof business.bookId === "string" ? business.bookId : null;
  const sessionId = session?.session.id || null;
  useEffect(() => {
    if (!bookId || !sessionId) return;
    return startIdleLock({
      bookId,
      sessionId,
      storage: window.localStorage,
      target: document,
      visible: () => document.visibilityState === "visible",
      loadMinutes: async () => idleMinutesOf(await cloudApi.settings(bookId)),
      markActive: () => authClient.call("/api/account/active", {}),
      lock: () => void signOut().finally(() => window.location.assign("/signin")),
    });
  }, [bookId, sessionId]);
}
