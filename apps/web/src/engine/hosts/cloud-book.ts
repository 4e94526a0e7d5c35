// The cloud host of the open book: its transport, its change events feeding the
// refresh of open screens and the connection indicator, the assistant's second
// transport, moving a device book to the cloud, and the user's access.
import { DbError } from "@/base/db-error";
import type { BusinessRecord } from "@/device/businesses";
import { booksBaseUrl } from "@/online/books-server";
import { queryClient } from "../query-client";
import { subscribeBookEvents, type BookEvent, type EventStream } from "./book-events";
import { createBookRefresher } from "./book-refresh";
import { clearCloudTickets, cloudTicket, ticketClaims } from "./cloud-tickets";
import { createRemoteTransport, type FetchFunction, type RemoteTransport } from "./remote-transport";
import { callWebService, readJsonBody, webServiceCode } from "./web-service";

const MOVE_TIMEOUT_MS = 600_000;
const DELETE_TIMEOUT_MS = 130_000;
const CLOUD_REQUEST_FAILED = "The cloud request could not be completed.";
const BOOK_CLOSED = "Reload the page to open your books again.";

export interface CloudConnection {
  /** True once the event stream opened, false after its error, null before. */
  connected: boolean | null;
  /** The last change made by someone else. */
  lastChange: { actor: unknown; at: number } | null;
}

let connection: CloudConnection = { connected: null, lastChange: null };
const connectionListeners = new Set<(state: CloudConnection) => void>();

function setConnection(next: Partial<CloudConnection>): void {
  connection = { ...connection, ...next };
  for (const listener of connectionListeners) listener(connection);
}

export function cloudConnection(): CloudConnection {
  return connection;
}

export function subscribeCloudConnection(listener: (state: CloudConnection) => void): () => void {
  connectionListeners.add(listener);
  return () => connectionListeners.delete(listener);
}

function cloudBook(business: BusinessRecord): { bookId: string; serverUrl: string } {
  const { bookId, serverUrl } = business;
  if (typeof bookId !== "string" || bookId === "" || typeof serverUrl !== "string") {
    throw new DbError("Choose a valid cloud book.", "INVALID_INPUT");
  }
  return { bookId, serverUrl };
}

export interface CloudBook {
  transport: RemoteTransport;
  stop(): void;
}

export interface CloudBookOptions {
  fetch?: FetchFunction;
  eventSource?: (url: string) => EventStream;
}

/** Opens the active cloud book: its transport and its event subscription. */
export function openCloudBook(business: BusinessRecord, options: CloudBookOptions = {}): CloudBook {
  const { bookId, serverUrl } = cloudBook(business);
  const getTicket = (force: boolean) => cloudTicket(bookId, force);
  const remote = createRemoteTransport(serverUrl, bookId, getTicket, options.fetch);
  let stopped = false;
  const transport: RemoteTransport = Object.assign(
    (method: string, args: unknown[]) =>
      stopped ? Promise.reject(new DbError(BOOK_CLOSED, "CLOSED")) : remote(method, args),
    { managesOrdering: true as const, drain: remote.drain, isOwnRequest: remote.isOwnRequest },
  );

  const refresher = createBookRefresher((predicate) => {
    void queryClient.invalidateQueries({ predicate });
  });
  const onEvent = (event: BookEvent) => {
    // Our own writes already refreshed what they touched.
    if (typeof event.request === "string" && remote.isOwnRequest(event.request)) return;
    if (event.actor !== undefined) setConnection({ lastChange: { actor: event.actor, at: Date.now() } });
    refresher.queue(event.areas.filter((area): area is string => typeof area === "string"));
  };
  const stopEvents = subscribeBookEvents({
    baseUrl: booksBaseUrl(serverUrl, bookId),
    getTicket,
    onEvent,
    onReset: () => refresher.queue(["all"]),
    onOpen: () => setConnection({ connected: true }),
    onError: () => setConnection({ connected: false }),
    ...(options.eventSource ? { eventSource: options.eventSource } : {}),
  });

  return {
    transport,
    stop() {
      stopped = true;
      stopEvents();
      refresher.stop();
    },
  };
}

/**
 * A transport to another cloud book than the open one, for reading it beside the
 * open book: short-lived tickets of its own, no change events, nothing refreshed.
 */
export function openOtherCloudBook(business: BusinessRecord, fetchFunction?: FetchFunction): RemoteTransport {
  const { bookId, serverUrl } = cloudBook(business);
  return createRemoteTransport(serverUrl, bookId, (force) => cloudTicket(bookId, force), fetchFunction);
}

/** A second transport for the same book whose tickets carry the purpose "ai". */
export function openAssistantTransport(
  business: BusinessRecord,
  fetchFunction?: FetchFunction,
): RemoteTransport {
  const { bookId, serverUrl } = cloudBook(business);
  const getTicket = (force: boolean) => cloudTicket(bookId, force, "ai");
  return createRemoteTransport(serverUrl, bookId, getTicket, fetchFunction);
}

async function requestFailure(response: Response | null): Promise<DbError> {
  if (response === null) return new DbError(CLOUD_REQUEST_FAILED, "UNAVAILABLE");
  const body = await readJsonBody(response);
  const message = body?.error;
  const code = body?.code;
  return new DbError(
    typeof message === "string" && message !== "" ? message : CLOUD_REQUEST_FAILED,
    typeof code === "string" && code !== "" ? code : webServiceCode(response.status),
  );
}

async function cloudCall(path: string, init: RequestInit, timeoutMs: number): Promise<void> {
  let response: Response | null;
  try {
    response = await callWebService(path, init, timeoutMs);
  } catch (error) {
    if (error instanceof DbError) throw error;
    response = null;
  }
  if (response === null || !response.ok) throw await requestFailure(response);
}

function bookPath(bookId: string): string {
  return `/api/cloud/books/${encodeURIComponent(bookId)}`;
}

/** Deletes a cloud book that never received its data, then drops every ticket. */
export async function deleteEmptyCloudBook(bookId: string): Promise<void> {
  await cloudCall(bookPath(bookId), { method: "DELETE" }, DELETE_TIMEOUT_MS);
  clearCloudTickets();
}

/** Both failures of a move whose clean-up failed too; the empty cloud book is left behind. */
export class CloudCleanupError extends DbError {
  readonly bookId: string;
  readonly errors: readonly unknown[];

  constructor(bookId: string, uploadError: unknown, deleteError: unknown) {
    super("Cloud upload failed; cleanup needs attention.", "CLOUD_CLEANUP_FAILED", { cause: uploadError });
    this.bookId = bookId;
    this.errors = [uploadError, deleteError];
  }
}

/** Uploads a device book's database into a freshly made cloud book. */
export async function moveToCloud(bookId: string, database: Uint8Array): Promise<void> {
  try {
    await cloudCall(
      `${bookPath(bookId)}/move`,
      { method: "POST", headers: { "content-type": "application/octet-stream" }, body: database as BodyInit },
      MOVE_TIMEOUT_MS,
    );
  } catch (uploadError) {
    try {
      await deleteEmptyCloudBook(bookId);
    } catch (deleteError) {
      throw new CloudCleanupError(bookId, uploadError, deleteError);
    }
    throw uploadError;
  }
}

export interface CloudAccess {
  /** False only for a cloud book whose ticket names the user's grants. */
  fullAccess: boolean;
  user: unknown;
  grants: readonly string[];
  /** The role the ticket names ("owner", "admin", a custom role), or null. */
  role: string | null;
}

let forceNextAccessTicket = false;

/** After a sign-in or sign-out the next access read takes a fresh ticket. */
export function noteSignInChanged(): void {
  forceNextAccessTicket = true;
}

async function readCloudAccess(business: BusinessRecord): Promise<CloudAccess> {
  if (business.mode !== "cloud") return { fullAccess: true, user: null, grants: [], role: null };
  const force = forceNextAccessTicket;
  forceNextAccessTicket = false;
  const claims = ticketClaims(await cloudTicket(cloudBook(business).bookId, force));
  const role = typeof claims?.role === "string" ? claims.role : null;
  return { fullAccess: false, user: claims?.sub ?? claims?.user ?? null, grants: claims?.perms ?? [], role };
}

/** The query of the current user's access to the open book. */
export function cloudAccessQuery(business: BusinessRecord) {
  return {
    queryKey: ["cloud", "access"] as const,
    queryFn: () => readCloudAccess(business),
    staleTime: 60_000,
    refetchInterval: 300_000,
    retry: 1,
  };
}
