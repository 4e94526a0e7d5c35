// The root guard and the root view's choice, as plain decisions over the path,
// the search and the book's status, so the router and the tests share them.
import {
  isFullScreenTill,
  isPublicPath,
  isRewardsPath,
  isSetupPath,
  normalisePath,
  preservedSearch,
} from "@/page/paths";
import type { BookStatus } from "@/page/status";

export interface Referral {
  code: string;
  kind: "supplier" | "link";
}

export function referralFrom(path: string, search: Record<string, unknown>): Referral | null {
  const code = typeof search.r === "string" ? search.r : typeof search.ref === "string" ? search.ref : null;
  if (!code) return null;
  return { code, kind: normalisePath(path) === "/supplier" ? "supplier" : "link" };
}

export interface GuardRedirect {
  to: "/setup" | "/";
  search: Record<string, string | number>;
}

// What the guard does once it has the status: null lets the navigation through.
export function guardRedirect(
  path: string,
  search: Record<string, unknown>,
  status: BookStatus | undefined,
): GuardRedirect | null {
  if (isPublicPath(path)) return null;
  if (!status || !status.ready || status.error || status.lockedByOtherTab) return null;
  if (!status.company && !isSetupPath(path) && !isRewardsPath(path)) {
    return { to: "/setup", search: preservedSearch(search) };
  }
  if (status.company && normalisePath(path) === "/setup") return { to: "/", search: {} };
  return null;
}

export type RootView =
  | "route"
  | "standalone"
  | "moved"
  | "cloud-open"
  | "damaged"
  | "locked"
  | "frame"
  | "pending";

export interface RootViewInput {
  path: string;
  search: Record<string, unknown>;
  status: BookStatus | undefined;
  statusFailed: boolean;
  isCloud: boolean;
  moved: boolean;
}

// What surrounds the matched route, tried in order.
export function rootViewFor(input: RootViewInput): RootView {
  const { path, search, status, statusFailed, isCloud, moved } = input;
  if (isPublicPath(path)) return "route";
  const cloudFailed = isCloud && statusFailed && !status;
  if (
    isRewardsPath(path) &&
    (cloudFailed || (status && (!status.company || status.error || status.lockedByOtherTab)))
  ) {
    return "standalone";
  }
  if (moved) return "moved";
  if (cloudFailed) return isSetupPath(path) ? "route" : "cloud-open";
  if (status?.error) return isCloud && isSetupPath(path) ? "route" : "damaged";
  if (status?.lockedByOtherTab) return "locked";
  if (status && (!status.company || isSetupPath(path) || isFullScreenTill(path, search))) {
    return "route";
  }
  if (status) return "frame";
  return "pending";
}
