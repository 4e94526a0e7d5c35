// The signed-in user as every screen sees it: one cached query of the
// authentication service's session, refetched by a signal after sign-in and
// sign-out, never on focus or while offline.
import { queryOptions, useQuery, type QueryClient } from "@tanstack/react-query";
import { isDesktopHost } from "@/host/desktop";
import { queryClient } from "@/engine/query-client";
import { nativeSignIn, nativeSignOut } from "@/online/web-service";
import { clearCloudTickets } from "@/engine/hosts/cloud-tickets";
import { authClient, type Session } from "./auth-client";

export const SESSION_KEY = ["auth", "session"] as const;

export const sessionQuery = queryOptions({
  queryKey: SESSION_KEY,
  queryFn: (): Promise<Session | null> => authClient.session().catch(() => null),
  staleTime: 60_000,
  refetchOnWindowFocus: false,
  networkMode: "online",
  meta: { inlineError: true },
});

/** The signed-in user; `enabled` false leaves the service unasked until a screen needs to know. */
export function useSession(enabled = true): { session: Session | null; loading: boolean } {
  const query = useQuery({ ...sessionQuery, enabled });
  return { session: query.data ?? null, loading: enabled && query.isPending };
}

export function refreshSession(client: QueryClient = queryClient): Promise<void> {
  return client.invalidateQueries({ queryKey: SESSION_KEY });
}

export function displayName(session: Session): string {
  return session.user.email || session.user.name;
}

/** The desktop program's sign-in through the system browser; resolves once the host stored the session. */
export async function desktopSignIn(): Promise<void> {
  await nativeSignIn();
  await refreshSession();
}

/** Signs out here, forgets every cloud-books ticket, and reloads when cloud books are open. */
export async function signOut(options: { cloudOpen?: boolean; reload?: () => void } = {}): Promise<void> {
  if (isDesktopHost()) await nativeSignOut();
  else await authClient.signOut().catch(() => undefined);
  await refreshSession();
  clearCloudTickets();
  if (options.cloudOpen) (options.reload ?? (() => window.location.reload()))();
}
