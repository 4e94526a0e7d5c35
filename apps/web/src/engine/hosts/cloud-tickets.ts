// Tickets for cloud books: short-lived tokens from the web service, one per book
// and purpose, cached until 30 s before they end and dropped at sign-out.
import { DbError } from "@/base/db-error";
import { invoke, isDesktopHost } from "@/host/desktop";
import { callWebService, readJsonBody, webServiceCode } from "./web-service";

const TICKET_TIMEOUT_MS = 20_000;
const REUSE_MARGIN_MS = 30_000;
const MAX_CACHE_SECONDS = 900;
const DEFAULT_PURPOSE = "user";
const CANNOT_OPEN = "Cannot open these books right now.";
const SECOND_FACTOR_CODES = new Set(["SECOND_FACTOR_SETUP", "SECOND_FACTOR_REQUIRED"]);

export interface TicketClaims {
  iat: number;
  exp: number;
  perms: string[];
  [claim: string]: unknown;
}

interface CachedTicket {
  ticket: string;
  expiresAtMs: number;
}

const cache = new Map<string, CachedTicket>();
const inFlight = new Map<string, Promise<string>>();
// Raised at sign-out, so a fetch that was under way then is not cached afterwards.
let generation = 0;

function base64UrlText(part: string): string {
  const base64 = part.replace(/-/g, "+").replace(/_/g, "/");
  const binary = atob(base64 + "=".repeat((4 - (base64.length % 4)) % 4));
  return new TextDecoder().decode(Uint8Array.from(binary, (c) => c.charCodeAt(0)));
}

/** The claims of a ticket (base64url JSON before its first "."), or null. */
export function ticketClaims(ticket: string): TicketClaims | null {
  try {
    const claims: unknown = JSON.parse(base64UrlText(ticket.split(".")[0] ?? ""));
    if (typeof claims !== "object" || claims === null) return null;
    const { iat, exp, perms } = claims as Record<string, unknown>;
    if (typeof iat !== "number" || typeof exp !== "number") return null;
    const grants = Array.isArray(perms) ? perms.filter((p): p is string => typeof p === "string") : [];
    return { ...(claims as Record<string, unknown>), iat, exp, perms: grants };
  } catch {
    return null;
  }
}

/** Whether the ticket's holder may sign fiscal documents. */
export function ticketCanSign(ticket: string): boolean {
  return ticketClaims(ticket)?.perms.includes("etims.sign") ?? false;
}

export function clearCloudTickets(): void {
  generation += 1;
  cache.clear();
  inFlight.clear();
}

async function stationProof(bookId: string): Promise<unknown> {
  try {
    return (await invoke("etims_station_proof", { bookId })) ?? undefined;
  } catch {
    return undefined;
  }
}

async function postTicket(body: Record<string, unknown>): Promise<Response | null> {
  try {
    return await callWebService(
      "/api/cloud/ticket",
      { method: "POST", headers: { "content-type": "application/json" }, body: JSON.stringify(body) },
      TICKET_TIMEOUT_MS,
    );
  } catch {
    return null;
  }
}

async function failure(response: Response | null): Promise<DbError> {
  if (response === null) return new DbError(CANNOT_OPEN, "UNAVAILABLE");
  if (response.status === 403) {
    const body = await readJsonBody(response);
    const error = body?.error;
    const nested = typeof error === "object" && error !== null ? (error as { code?: unknown }).code : error;
    const code = body?.code ?? nested;
    if (typeof code === "string" && SECOND_FACTOR_CODES.has(code)) return new DbError(CANNOT_OPEN, code);
  }
  return new DbError(CANNOT_OPEN, webServiceCode(response.status));
}

async function fetchTicket(bookId: string, purpose: string | undefined): Promise<string> {
  const body: Record<string, unknown> = { bookId };
  if (purpose !== undefined) body.purpose = purpose;
  const isDefault = purpose === undefined || purpose === DEFAULT_PURPOSE;
  const proof = isDefault && isDesktopHost() ? await stationProof(bookId) : undefined;
  let response = await postTicket(proof === undefined ? body : { ...body, stationProof: proof });
  // A proof the service cannot use must not cost the user their books.
  if (proof !== undefined && (response === null || !response.ok) && response?.status !== 401) {
    response = await postTicket(body);
  }
  if (response === null || !response.ok) throw await failure(response);
  const ticket = (await readJsonBody(response))?.ticket;
  if (typeof ticket !== "string" || ticket === "") throw new DbError(CANNOT_OPEN, "UNAVAILABLE");
  return ticket;
}

function remember(key: string, ticket: string, startedIn: number): void {
  const claims = ticketClaims(ticket);
  if (claims === null || startedIn !== generation) return;
  const seconds = Math.min(MAX_CACHE_SECONDS, claims.exp - claims.iat);
  if (seconds > 0) cache.set(key, { ticket, expiresAtMs: Date.now() + seconds * 1000 });
}

/** A ticket for the book; `force` takes a fresh one. Concurrent asks share one fetch. */
export function cloudTicket(bookId: string, force: boolean, purpose?: string): Promise<string> {
  const key = `${purpose ?? DEFAULT_PURPOSE}\u0000${bookId}`;
  if (force) cache.delete(key);
  const cached = cache.get(key);
  if (cached && cached.expiresAtMs - Date.now() > REUSE_MARGIN_MS) return Promise.resolve(cached.ticket);
  const running = inFlight.get(key);
  if (running) return running;
  const startedIn = generation;
  const fetching = fetchTicket(bookId, purpose)
    .then((ticket) => {
      remember(key, ticket, startedIn);
      return ticket;
    })
    .finally(() => {
      if (inFlight.get(key) === fetching) inFlight.delete(key);
    });
  inFlight.set(key, fetching);
  return fetching;
}
