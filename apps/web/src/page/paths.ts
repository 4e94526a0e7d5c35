// The kinds of path the root guard and root view treat apart: public paths that
// need no book, set-up paths, rewards paths, and the search keys a redirect to
// set-up carries along.
export const PUBLIC_PATHS = [
  "/cloud/invite",
  "/signin/verify",
  "/account",
  "/recovery/stop",
  "/staff/recovery",
  "/signin/native",
  "/native/cb",
] as const;

export const SETUP_PATHS = ["/setup", "/signin"] as const;

const REWARDS_ROOT = "/settings/rewards";
const SUPPLIER_INVITE = "/supplier";

export const PRESERVED_SEARCH_KEYS = [
  "pack",
  "src",
  "for",
  "r",
  "ref",
  "fbclid",
  "utm_source",
  "utm_medium",
  "utm_campaign",
  "utm_content",
  "utm_term",
  "utm_id",
] as const;

const PRESERVED_VALUE_MAX_CHARS = 500;

// "/settings/rewards/" and "/settings/rewards" are one place.
export function normalisePath(path: string): string {
  const trimmed = path.replace(/\/+$/, "");
  return trimmed === "" ? "/" : trimmed;
}

export function isPublicPath(path: string): boolean {
  return (PUBLIC_PATHS as readonly string[]).includes(normalisePath(path));
}

export function isSetupPath(path: string): boolean {
  return (SETUP_PATHS as readonly string[]).includes(normalisePath(path));
}

export function isRewardsPath(path: string): boolean {
  const p = normalisePath(path);
  return p === REWARDS_ROOT || p.startsWith(`${REWARDS_ROOT}/`) || p === SUPPLIER_INVITE;
}

export function isFlag(value: unknown): boolean {
  return value === true || value === 1 || value === "1";
}

// The till fills the window when asked to.
export function isFullScreenTill(path: string, search: Record<string, unknown>): boolean {
  return normalisePath(path) === "/till" && isFlag(search.full);
}

export function preservedSearch(search: Record<string, unknown>): Record<string, string | number> {
  const kept: Record<string, string | number> = {};
  for (const key of PRESERVED_SEARCH_KEYS) {
    const value = search[key];
    const ok =
      (typeof value === "string" || (typeof value === "number" && Number.isFinite(value))) &&
      String(value).length <= PRESERVED_VALUE_MAX_CHARS;
    if (ok) kept[key] = value;
  }
  return kept;
}
