// What the team page reads from the cloud-books service, and how it changes
// anything there: through the step-up guard, then one toast, then fresh lists.
import { useQuery, useQueryClient, type QueryClient } from "@tanstack/react-query";
import { useCallback } from "react";
import { activeBusiness } from "@/device/businesses";
import { cloudAccessQuery } from "@/engine/hosts/cloud-book";
import { allPages, cloudApi } from "@/online/cloud-api";
import { toast } from "@/notify/notify";
import { guarded, isStepUpCancelled } from "@/signin/step-up";
import { useSession } from "@/signin/session";
import { cloudMessage, readInvitation, readMember, readRole, type Invitation, type Member, type Role } from "./team-rules";

export const teamKey = (bookId: string) => ["cloud", "team", bookId] as const;

export { openCloudBookId } from "@/device/businesses";

const quiet = { meta: { inlineError: true }, retry: false } as const;

export function useMembers(bookId: string, enabled = true) {
  return useQuery({
    queryKey: [...teamKey(bookId), "members"],
    queryFn: (): Promise<Member[]> => allPages((cursor) => cloudApi.members(bookId, cursor), readMember),
    enabled,
    ...quiet,
  });
}

export function useInvitations(bookId: string, enabled: boolean) {
  return useQuery({
    queryKey: [...teamKey(bookId), "invites"],
    queryFn: (): Promise<Invitation[]> => allPages((cursor) => cloudApi.invites(bookId, cursor), readInvitation),
    enabled,
    ...quiet,
  });
}

export function useRoles(bookId: string, enabled = true) {
  return useQuery({
    queryKey: [...teamKey(bookId), "roles"],
    queryFn: async (): Promise<Role[]> => (await cloudApi.roles(bookId)).map(readRole),
    ...quiet,
    enabled,
  });
}

export function useTeamSettings(bookId: string, enabled: boolean) {
  return useQuery({
    queryKey: [...teamKey(bookId), "settings"],
    queryFn: () => cloudApi.settings(bookId),
    enabled,
    ...quiet,
  });
}

export interface TeamBook {
  bookId: string;
  name: string;
  orgId: string;
  status: string;
}

export const cloudBooksQuery = {
  queryKey: ["cloud", "books"] as const,
  queryFn: async (): Promise<TeamBook[]> =>
    (await cloudApi.books()).map((raw) => {
      const r = (typeof raw === "object" && raw !== null ? raw : {}) as Record<string, unknown>;
      const text = (value: unknown) => (typeof value === "string" ? value : "");
      return { bookId: text(r.bookId), name: text(r.name), orgId: text(r.orgId), status: text(r.status) };
    }),
  ...quiet,
};

/** The active books of the team the open book belongs to. */
export function useTeamBooks(bookId: string): TeamBook[] {
  const books = useQuery(cloudBooksQuery).data ?? [];
  const orgId = books.find((book) => book.bookId === bookId)?.orgId;
  return orgId ? books.filter((book) => book.orgId === orgId && book.status === "active") : [];
}

export interface TeamAccess {
  loading: boolean;
  error: unknown;
  retry: () => void;
  me: Member | undefined;
  isOwner: boolean;
  canManage: boolean;
}

/** Who the user is on this team: their member row, and team.manage from the access record. */
export function useTeamAccess(bookId: string): TeamAccess {
  const { session, loading: sessionLoading } = useSession();
  const access = useQuery({ ...cloudAccessQuery(activeBusiness()), ...quiet });
  const members = useMembers(bookId);
  const me = members.data?.find((member) => member.userId === session?.user.id && member.status === "active");
  const grants = access.data?.grants ?? [];
  return {
    loading: sessionLoading || access.isPending || members.isPending,
    error: access.error ?? members.error,
    retry: () => {
      void access.refetch();
      void members.refetch();
    },
    me,
    isOwner: me?.role === "Owner",
    canManage: access.data?.fullAccess === true || grants.includes("team.manage") || me?.role === "Owner",
  };
}

export function refreshTeam(client: QueryClient, bookId: string): Promise<void> {
  return client.invalidateQueries({ queryKey: teamKey(bookId) });
}

export interface ChangeOptions<T> {
  success?: string | ((result: T) => string);
  action?: { label: string; run: () => void };
  description?: string;
  errors?: Record<string, string>;
}

/**
 * A change to the team: runs in the step-up guard, toasts its outcome and
 * refreshes the lists. Answers whether it went through; a closed step-up
 * dialog is no failure to show.
 */
export function useTeamChange(bookId: string) {
  const client = useQueryClient();
  return useCallback(
    async <T>(call: () => Promise<T>, options: ChangeOptions<T> = {}): Promise<T | undefined> => {
      try {
        const result = await guarded(call);
        const title = typeof options.success === "function" ? options.success(result) : options.success;
        if (title) {
          toast.success(title, {
            ...(options.description ? { description: options.description } : {}),
            ...(options.action ? { action: { label: options.action.label, onClick: options.action.run } } : {}),
          });
        }
        return result;
      } catch (error) {
        if (!isStepUpCancelled(error)) toast.error(cloudMessage(error, options.errors));
        return undefined;
      } finally {
        await refreshTeam(client, bookId);
      }
    },
    [client, bookId],
  );
}
