// Whether the sidebar is open, kept in a cookie for a week so the next start opens
// it as it was left.
export const SIDEBAR_COOKIE = "sidebar_state";
const SIDEBAR_COOKIE_MAX_AGE_S = 604_800;

export function readSidebarCookie(cookie: string = document.cookie): boolean | null {
  const match = /(?:^|;\s*)sidebar_state=(true|false)/.exec(cookie);
  return match ? match[1] === "true" : null;
}

export function writeSidebarCookie(open: boolean): void {
  document.cookie = `${SIDEBAR_COOKIE}=${open}; path=/; max-age=${SIDEBAR_COOKIE_MAX_AGE_S}`;
}

/** Large screens start from the cookie (open when unset); smaller ones start closed. */
export function initialSidebarOpen(largeScreen: boolean, cookie: boolean | null): boolean {
  return largeScreen ? (cookie ?? true) : false;
}
