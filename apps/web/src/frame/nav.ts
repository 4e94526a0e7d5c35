// The frame's navigation: the sidebar's sections, the bottom bar and which item is
// active, each item filtered by the route gate.
import { navEntryVisible, moduleOn, type FrameGateContext } from "@/page/gate";
import type { NavIcon } from "@/page/nav-icons";
import { placeExtItems, type ExtNavEntry } from "./ext-nav";

export interface NavItem {
  /** The route path the item leads to: its gate and its active test. */
  id: string;
  label: string;
  icon: NavIcon;
  badge?: number;
  onSelect?: () => void;
  isActive?: (pathname: string) => boolean;
  variant?: "primary";
}

export interface NavSection {
  id: string;
  label: string;
  items: NavItem[];
  collapsible?: boolean;
  defaultOpen?: boolean;
}

export const BADGE_MAX = 99;

/** The badge's text: nothing at zero or absent, "99+" above 99. */
export function badgeText(count: number | undefined): string | null {
  if (count === undefined || !Number.isFinite(count) || count <= 0) return null;
  return count > BADGE_MAX ? `${BADGE_MAX}+` : String(count);
}

/** "/" matches only itself; every other path also matches its sub-paths. */
export function pathMatches(pathname: string, path: string): boolean {
  if (path === "/") return pathname === "/";
  return pathname === path || pathname.startsWith(`${path}/`);
}

export function itemActive(item: NavItem, pathname: string): boolean {
  return item.isActive ? item.isActive(pathname) : pathMatches(pathname, item.id);
}

export interface NavFacts {
  gate: FrameGateContext;
  pathname: string;
  packId: string | null;
  /** `myHome()` returned an employee home. */
  hasEmployeeHome: boolean;
  pendingStatementLines?: number;
  overdueInvoices?: number;
  approvalInbox?: number;
  anyActivePolicy: boolean;
  anyRequest: boolean;
  /** The installed extensions' lists, when the module is on and the engine serves them. */
  extEntries?: readonly ExtNavEntry[];
}

function requestsShown(facts: NavFacts): boolean {
  return (
    pathMatches(facts.pathname, "/requests") ||
    facts.anyActivePolicy ||
    facts.anyRequest ||
    (facts.approvalInbox ?? 0) > 0
  );
}

function approvalsShown(facts: NavFacts): boolean {
  return pathMatches(facts.pathname, "/approvals") || (facts.approvalInbox ?? 0) > 0;
}

export function navSections(facts: NavFacts): NavSection[] {
  const daily: (NavItem | false)[] = [
    { id: "/", label: "Home", icon: "home" },
    { id: "/money", label: "Money in & out", icon: "money", badge: facts.pendingStatementLines },
    { id: "/money/reconcile", label: "Match with bank", icon: "bank" },
    { id: "/invoices", label: "Invoices", icon: "invoice", badge: facts.overdueInvoices },
    { id: "/till", label: "Till", icon: "till" },
    { id: "/bills", label: "Bills", icon: "bill" },
    { id: "/contacts", label: "Customers & suppliers", icon: "contacts" },
    { id: "/stock", label: "Stock", icon: "stock" },
    facts.hasEmployeeHome && { id: "/me", label: "Me", icon: "me" },
    moduleOn(facts.gate, "hr") && { id: "/people", label: "People", icon: "people" },
    facts.packId === "ke" && { id: "/payroll", label: "Payroll", icon: "payroll" },
    requestsShown(facts) && { id: "/requests", label: "Requests", icon: "requests" },
    approvalsShown(facts) && {
      id: "/approvals",
      label: "Approvals",
      icon: "approvals",
      badge: facts.approvalInbox,
    },
  ];
  const sections: NavSection[] = [
    { id: "daily", label: "Daily", items: daily.filter((item): item is NavItem => item !== false) },
    {
      id: "insights",
      label: "Insights",
      items: [
        { id: "/reports", label: "Reports", icon: "reports" },
        { id: "/group", label: "Group reports", icon: "group" },
        { id: "/assets", label: "Fixed assets", icon: "assets" },
        { id: "/budgets", label: "Budgets", icon: "budgets" },
        { id: "/assistant", label: "Assistant", icon: "assistant" },
        { id: "/tax", label: "Tax", icon: "tax" },
      ],
    },
    { id: "setup", label: "Setup", items: [{ id: "/settings", label: "Settings", icon: "settings" }] },
    {
      id: "accountant",
      label: "Accountant tools",
      collapsible: true,
      defaultOpen: false,
      items: [
        { id: "/accountant/journal", label: "Journal", icon: "journal" },
        { id: "/accountant/accounts", label: "Chart of accounts", icon: "accounts" },
        { id: "/accountant/trial-balance", label: "Trial balance", icon: "trial" },
        { id: "/practice", label: "Practice console", icon: "practice" },
      ],
    },
  ];
  const visible = sections.map((section) => ({ ...section, items: section.items.filter((item) => navEntryVisible(item.id, facts.gate)) }));
  return placeExtItems(visible, facts.extEntries ?? []).filter((section) => section.items.length > 0);
}

export const BOTTOM_BAR_MAX = 5;

const MORE_PATHS = [
  "/assets",
  "/budgets",
  "/bills",
  "/reports",
  "/group",
  "/tax",
  "/settings",
  "/accountant",
  "/practice",
  "/stock",
  "/till",
  "/requests",
  "/approvals",
  "/payroll",
  "/people",
  "/me",
  "/x",
];

export interface BottomFacts {
  gate: FrameGateContext;
  pendingStatementLines?: number;
  overdueInvoices?: number;
  approvalInbox?: number;
  /** Opens the quick-add sheet; absent when no quick-add action is allowed. */
  openQuickAdd?: () => void;
  openSidebar: () => void;
}

export function bottomItems(facts: BottomFacts): NavItem[] {
  const items: (NavItem | false)[] = [
    { id: "/", label: "Home", icon: "home" },
    { id: "/money", label: "Money", icon: "money", badge: facts.pendingStatementLines },
    !!facts.openQuickAdd && {
      id: "record",
      label: "Record",
      icon: "record",
      variant: "primary",
      onSelect: facts.openQuickAdd,
    },
    {
      id: "/invoices",
      label: "Sales",
      icon: "invoice",
      badge: facts.overdueInvoices,
      isActive: (pathname) => pathMatches(pathname, "/invoices") || pathMatches(pathname, "/contacts"),
    },
    {
      id: "more",
      label: "More",
      icon: "more",
      badge: facts.approvalInbox,
      onSelect: facts.openSidebar,
      isActive: (pathname) => MORE_PATHS.some((path) => pathMatches(pathname, path)),
    },
  ];
  return items.filter(
    (item): item is NavItem => item !== false && (item.onSelect !== undefined || navEntryVisible(item.id, facts.gate)),
  );
}

/** At most five items; more are dropped with a warning. */
export function capBottomItems(items: readonly NavItem[]): NavItem[] {
  if (items.length <= BOTTOM_BAR_MAX) return [...items];
  console.warn(`The bottom bar takes at most ${BOTTOM_BAR_MAX} items; ${items.length - BOTTOM_BAR_MAX} dropped.`);
  return items.slice(0, BOTTOM_BAR_MAX);
}
