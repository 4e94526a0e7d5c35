// The texts the joining dialogs and link pages accept: a recovery key or a
// pairing code, a pasted team invitation link, and the tokens carried in the
// address fragment of the invitation and account-change links.

const RECOVERY_KEY = /^[A-Za-z0-9]{4}(?:-[A-Za-z0-9]{4}){7}$/;

export type JoinCode = { kind: "recoveryKey"; key: string } | { kind: "pairing"; code: string };

/** Eight groups of four letters or digits joined by hyphens is a recovery key (sent upper-cased). */
export function readJoinCode(text: string): JoinCode | null {
  const value = text.trim();
  if (value === "") return null;
  return RECOVERY_KEY.test(value) ? { kind: "recoveryKey", key: value.toUpperCase() } : { kind: "pairing", code: value };
}

const INVITE_TOKEN = /^#?([0-9a-fA-F]{64})$/;

/** The invitation token of an address fragment ("#<64 hex>", the "#" of the fragment itself already gone). */
export function inviteTokenOf(fragment: string): string | null {
  const match = INVITE_TOKEN.exec(fragment.replace(/^#/, ""));
  return match ? (match[1] as string).toLowerCase() : null;
}

export const NOT_AN_INVITE = "That isn't a Tavoro invite link";
export const INVITE_PATH = "/cloud/invite";

/**
 * A pasted invitation link, when it is one of ours: on this site's origin or
 * the sign-in service's, path /cloud/invite, with a valid token fragment.
 * Answers the path and fragment to open on this site, else null.
 */
export function readInviteLink(text: string, origins: readonly string[]): string | null {
  let url: URL;
  try {
    url = new URL(text.trim());
  } catch {
    return null;
  }
  if (url.protocol !== "https:" && url.protocol !== "http:") return null;
  if (url.username !== "" || url.password !== "") return null;
  if (!origins.includes(url.origin)) return null;
  if (url.pathname.replace(/\/+$/, "") !== INVITE_PATH) return null;
  const token = inviteTokenOf(url.hash);
  return token ? `${INVITE_PATH}#${token}` : null;
}

const STOP_TOKEN = /^[A-Za-z0-9_-]{43}$/;

/** The token of an account-change stop link's fragment. */
export function stopTokenOf(fragment: string): string | null {
  const value = fragment.replace(/^#/, "");
  return STOP_TOKEN.test(value) ? value : null;
}

/** The set-up page's search: the kept keys, `join` and a cloud `where`. */
export function setupSearch(
  raw: Record<string, unknown>,
  kept: (raw: Record<string, unknown>) => Record<string, string | number>,
): Record<string, string | number> {
  const out = { ...kept(raw) };
  if (raw.join === "1" || raw.join === 1 || raw.join === true) out.join = "1";
  if (raw.where === "cloud") out.where = "cloud";
  return out;
}
