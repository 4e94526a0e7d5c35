// The accountant's clients: the signed-in user's active cloud books from the
// maker's web service, and the packs kept on this device; and how a cloud
// client's books are read and opened from here.
import { useMemo, useSyncExternalStore } from "react";
import { useQuery } from "@tanstack/react-query";
import { activeBusinessId, businessStore } from "@/device/businesses";
import { closeBooks, createDbClient } from "@/engine/client";
import { cloudTicket } from "@/engine/hosts/cloud-tickets";
import { createRemoteTransport } from "@/engine/hosts/remote-transport";
import { queryClient } from "@/engine/query-client";
import { isSecureBooksServer } from "@/online/books-server";
import { cloudApi } from "@/online/cloud-api";
import { cloudBusinessFor } from "@/onboarding/open-business";
import { useSession } from "@/signin/session";
import type { PracticeSummary } from "@/pack/pack-file";
import { packsVersion, storedPacks, subscribePacks } from "./pack-store";
import { mergeClients, type Client, type CloudClient } from "./client-list";

/** How long the list of cloud books is taken as current. */
export const CLOUD_CLIENTS_FRESH_MS = 60_000;

const text = (value: unknown): string | null => (typeof value === "string" && value !== "" ? value : null);

/** The service's list as cloud clients: active books with an id and a secure books server. */
export function cloudClientsOf(list: readonly unknown[]): CloudClient[] {
  const clients: CloudClient[] = [];
  for (const item of list) {
    const raw = (typeof item === "object" && item !== null ? item : {}) as Record<string, unknown>;
    const bookId = text(raw.bookId);
    const serverUrl = text(raw.serverUrl);
    if (!bookId || !serverUrl || (text(raw.status) ?? "active") !== "active" || !isSecureBooksServer(serverUrl)) continue;
    clients.push({
      key: `cloud:${bookId}`,
      kind: "cloud",
      name: text(raw.name) ?? "",
      bookId,
      orgId: text(raw.orgId),
      serverUrl,
      role: text(raw.role),
      country: text(raw.country),
    });
  }
  return clients;
}

export const cloudClientsKey = (userId: string) => ["practice", "clients", userId] as const;

/** The stored packs, read again whenever this tab or another changes them. */
export function useStoredPacks() {
  const version = useSyncExternalStore(subscribePacks, packsVersion);
  return useMemo(() => (version >= 0 ? storedPacks() : []), [version]);
}

export interface ClientList {
  signedIn: boolean;
  /** The user is known and the cloud books have been listed (or failed to be). */
  ready: boolean;
  userId: string | null;
  clients: Client[];
  cloud: CloudClient[];
  refetch: () => Promise<unknown>;
}

export function useClients(): ClientList {
  const { session, loading } = useSession();
  const userId = session?.user.id ?? null;
  const cloud = useQuery({
    queryKey: cloudClientsKey(userId ?? ""),
    queryFn: async () => cloudClientsOf(await cloudApi.books()),
    enabled: userId !== null,
    staleTime: CLOUD_CLIENTS_FRESH_MS,
    retry: false,
    meta: { inlineError: true },
  });
  const packs = useStoredPacks();
  const cloudClients = useMemo(() => (userId ? (cloud.data ?? []) : []), [userId, cloud.data]);
  const clients = useMemo(() => mergeClients(cloudClients, packs), [cloudClients, packs]);
  return {
    signedIn: userId !== null,
    ready: !loading && (userId === null || !cloud.isPending),
    userId,
    clients,
    cloud: cloudClients,
    refetch: () => cloud.refetch(),
  };
}

/** The engine's practice summary of a cloud client's books, read through its books server. */
export function readCloudSummary(client: CloudClient, periodEnd: string): Promise<PracticeSummary> {
  const transport = createRemoteTransport(client.serverUrl, client.bookId, (force) => cloudTicket(client.bookId, force));
  return createDbClient(transport).practiceSummary({ periodEnd }) as Promise<PracticeSummary>;
}

/** The cloud book of the business open now, if it is one. */
export function openCloudBookId(): string | null {
  try {
    const open = businessStore.list().find((record) => record.id === activeBusinessId());
    return open?.mode === "cloud" && typeof open.bookId === "string" ? open.bookId : null;
  } catch {
    return null;
  }
}

/** Opens the client's cloud books in this window at `path`, registering them here first if needed. */
export async function openCloudClient(client: CloudClient, path: string): Promise<void> {
  const record =
    cloudBusinessFor(client.bookId) ??
    businessStore.registerCloud({ bookId: client.bookId, serverUrl: client.serverUrl, name: client.name, ...(client.country ? { packId: client.country } : {}) });
  if (record.id !== activeBusinessId()) {
    await closeBooks();
    businessStore.select(record.id);
  }
  queryClient.clear();
  window.location.replace(path);
}
