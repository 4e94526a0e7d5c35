// The eTIMS station of a cloud book, as the service knows it: a computer that
// holds the business's KRA device hands a proof from the eTIMS ledger with its
// ticket request; the ledger says whom the proof names, and the ticket carries
// that station, with the right to sign only when the book is linked to exactly
// that computer. The books server attaches the ticket's station to every call
// as the book's station session, so the engine's own station gate decides.
import { HttpError } from "./http.mjs";

export const SIGN_GRANT = "etims.sign";
export const NOT_REMOTE = "This request is not available remotely";

const IDENTITY_KEYS = ["installId", "deviceId", "serial", "tin", "bhfId", "name"];

const forbidden = () => {
  throw new HttpError(403, "FORBIDDEN", NOT_REMOTE);
};

/** Two station identities are one station only when all six texts are equal. */
export function sameStation(a, b) {
  return Boolean(a && b) && IDENTITY_KEYS.every((key) => typeof a[key] === "string" && a[key] === b[key]);
}

/** The session key of a book's calls: cloud references of its fiscal documents are made from it. */
export const sessionKey = (book) => `book:${book.bookId}`;

/**
 * The station a ticket request's proof names, checked with the ledger: a proof
 * it does not know (made up, used before, lapsed, of a removed computer), one
 * asked for another book, or one sent with a ticket for another purpose than
 * the member's own is FORBIDDEN. With the book linked to that very computer
 * the station carries the link's id.
 */
export async function verifiedStation(ctx, book, stationProof, purpose) {
  const proof = stationProof?.proof;
  if (purpose !== "user" || typeof proof !== "string" || proof === "" || !ctx.etimsLedger) forbidden();
  const named = await ctx.etimsLedger.takeStationProof(proof);
  if (!named || named.bookId !== book.bookId) forbidden();
  const status = await ctx.booksServer.stationStatus(book);
  const link = status?.link ?? null;
  return sameStation(link?.station, named.identity) ? { identity: named.identity, linkId: link.id } : { identity: named.identity };
}

/** The grants of a ticket: the member's, with the signing right for a linked station alone. */
export function ticketGrants(grants, station) {
  const own = grants.filter((grant) => grant !== SIGN_GRANT);
  return station?.linkId ? [...own, SIGN_GRANT] : own;
}
