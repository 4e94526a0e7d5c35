// The search palette's fixed pages and how typed words find them: every word must
// occur in the page's title or keywords; a title match ranks first.
import { routeVisible, type FrameGateContext } from "@/page/gate";

export interface PalettePage {
  title: string;
  /** Where choosing the page goes: a path, with a search when it names a tab. */
  to: string;
  search?: Record<string, string>;
  keywords: string;
  /** The route whose gate decides the page, when not its own section's path. */
  gate?: string;
}

export const PALETTE_PAGES: readonly PalettePage[] = [
  { title: "Home", to: "/", keywords: "dashboard start" },
  { title: "Money", to: "/money", keywords: "transactions history bank mpesa cash payments" },
  { title: "Review inbox", to: "/money/review", keywords: "inbox categorise rules statement lines" },
  { title: "Import a statement", to: "/money/import", keywords: "upload bank mpesa csv pdf" },
  { title: "Match with bank", to: "/money/reconcile", keywords: "bank statement tick reconcile reconciliation" },
  { title: "Invoices", to: "/invoices", keywords: "sales customers owed" },
  { title: "New invoice", to: "/invoices/new", keywords: "create sale bill customer" },
  { title: "Quotes", to: "/invoices", search: { tab: "quotes" }, keywords: "estimates proforma" },
  { title: "Customer statements", to: "/invoices/statements", keywords: "customer statement" },
  { title: "Bills", to: "/bills", keywords: "purchases suppliers payables expenses" },
  { title: "New bill", to: "/bills/new", keywords: "create supplier invoice purchase" },
  { title: "Purchase orders", to: "/bills", search: { tab: "orders" }, gate: "/bills/orders", keywords: "po lpo purchase order" },
  { title: "New purchase order", to: "/bills/orders/new", keywords: "create po lpo" },
  { title: "Payment runs", to: "/bills/runs", keywords: "pay suppliers bulk bank file" },
  { title: "Withholding tax", to: "/bills/withholding", keywords: "wht certificates itax" },
  { title: "Customers and suppliers", to: "/contacts", keywords: "customers suppliers people phone" },
  { title: "Stock", to: "/stock", keywords: "inventory items products" },
  { title: "Stock transfers", to: "/stock/transfers", gate: "/stock", keywords: "branches locations move" },
  { title: "People", to: "/people", keywords: "staff employees hr leave" },
  { title: "Payroll", to: "/payroll", keywords: "salaries paye nssf shif payslips" },
  { title: "Requests", to: "/requests", keywords: "purchase request expense claim" },
  { title: "Approvals", to: "/approvals", keywords: "ok approve second person" },
  { title: "Reports", to: "/reports", keywords: "profit loss balance sheet" },
  { title: "Fixed assets", to: "/assets", keywords: "depreciation register equipment" },
  { title: "Budgets", to: "/budgets", keywords: "plan targets" },
  { title: "Tax", to: "/tax", keywords: "vat kra itax returns" },
  { title: "Assistant", to: "/assistant", keywords: "ask help chat" },
  { title: "Settings", to: "/settings", keywords: "preferences" },
  { title: "Business details", to: "/settings/business", keywords: "company name pin logo" },
  { title: "Team", to: "/settings/team", keywords: "members invite roles" },
  { title: "Features", to: "/settings/blocks", keywords: "switch on off" },
  { title: "Backups", to: "/settings/backups", keywords: "restore copy" },
  { title: "Audit log", to: "/settings/audit", keywords: "log who changed" },
  { title: "Your other devices", to: "/settings/sync", keywords: "devices phone laptop" },
  { title: "Journal", to: "/accountant/journal", keywords: "entries ledger" },
  { title: "Chart of accounts", to: "/accountant/accounts", keywords: "ledger codes categories" },
  { title: "Trial balance", to: "/accountant/trial-balance", keywords: "tb" },
];

export const QUERY_MAX_CHARS = 100;
export const PAGES_WHILE_TYPING = 6;
export const PAGES_WHEN_EMPTY = 8;

/** The typed text as the palette searches it: trimmed and cut to 100 characters. */
export function paletteQuery(typed: string): string {
  return [...typed.trim()].slice(0, QUERY_MAX_CHARS).join("");
}

export function normaliseWords(text: string): string {
  return text
    .normalize("NFKD")
    .replace(/\p{M}/gu, "")
    .toLowerCase()
    .replace(/\s+/g, " ")
    .trim();
}

const SECTIONS = ["/money", "/invoices", "/bills", "/settings"];

/** The route whose gate decides a page: its own, its section's, or the one it names. */
export function pageGate(page: PalettePage): string {
  if (page.gate) return page.gate;
  return SECTIONS.find((section) => page.to.startsWith(`${section}/`)) ?? page.to;
}

export function matchPages(query: string, gate: FrameGateContext): PalettePage[] {
  const normalised = normaliseWords(query);
  const words = normalised === "" ? [] : normalised.split(" ");
  const scored: { page: PalettePage; score: number }[] = [];
  PALETTE_PAGES.forEach((page, position) => {
    if (!routeVisible(page.to, gate, pageGate(page))) return;
    const title = normaliseWords(page.title);
    const haystack = `${title} ${normaliseWords(page.keywords)}`;
    if (!words.every((word) => haystack.includes(word))) return;
    let score = position;
    if (words.length > 0 && title.startsWith(normalised)) score -= 1000;
    else if (words.length > 0 && words.every((word) => title.includes(word))) score -= 500;
    scored.push({ page, score });
  });
  scored.sort((a, b) => a.score - b.score);
  return scored.slice(0, words.length === 0 ? PAGES_WHEN_EMPTY : PAGES_WHILE_TYPING).map((entry) => entry.page);
}

