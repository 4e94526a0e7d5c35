// The navigation icons of the frame and the settings list (decorative: the item's
// label names it).
import type { ReactNode } from "react";

export type NavIcon =
  | "home"
  | "money"
  | "bank"
  | "invoice"
  | "till"
  | "bill"
  | "contacts"
  | "stock"
  | "me"
  | "people"
  | "payroll"
  | "requests"
  | "approvals"
  | "reports"
  | "group"
  | "assets"
  | "budgets"
  | "assistant"
  | "tax"
  | "settings"
  | "journal"
  | "accounts"
  | "trial"
  | "practice"
  | "record"
  | "more";

export const NAV_ICON_PATHS: Record<NavIcon, ReactNode> = {
  home: <path d="M3 11 12 4l9 7v9a1 1 0 0 1-1 1h-5v-6H9v6H4a1 1 0 0 1-1-1z" />,
  money: <path d="M3 7h18v10H3zM12 9.5a2.5 2.5 0 1 0 0 5 2.5 2.5 0 0 0 0-5M6 10v4M18 10v4" />,
  bank: <path d="M3 10h18M5 10v8M9.5 10v8M14.5 10v8M19 10v8M3 20h18M12 3l9 5H3z" />,
  invoice: <path d="M6 3h9l4 4v14H6zM14 3v5h5M9 12h7M9 16h5" />,
  till: <path d="M4 10h16v10H4zM7 10V5h10v5M8 14h2M14 14h2M8 17h8" />,
  bill: <path d="M6 3h12v18l-3-2-3 2-3-2-3 2zM9 8h6M9 12h6" />,
  contacts: <path d="M9 11a3.5 3.5 0 1 0 0-7 3.5 3.5 0 0 0 0 7M2.5 20a6.5 6.5 0 0 1 13 0M16 4.5a3.5 3.5 0 0 1 0 6.5M18.5 14a6.5 6.5 0 0 1 3 6" />,
  stock: <path d="m12 3 8 4.5v9L12 21l-8-4.5v-9zM12 12l8-4.5M12 12v9M12 12 4 7.5" />,
  me: <path d="M12 12a4 4 0 1 0 0-8 4 4 0 0 0 0 8M4 21a8 8 0 0 1 16 0" />,
  people: <path d="M8 11a3 3 0 1 0 0-6 3 3 0 0 0 0 6M16 11a3 3 0 1 0 0-6 3 3 0 0 0 0 6M2 20a6 6 0 0 1 12 0M12 20a6 6 0 0 1 10 0" />,
  payroll: <path d="M4 6h16v12H4zM4 10h16M8 15h3" />,
  requests: <path d="M5 4h14v16H5zM9 9h6M9 13h6M9 17h3" />,
  approvals: <path d="M12 21a9 9 0 1 0 0-18 9 9 0 0 0 0 18M8 12l3 3 5-6" />,
  reports: <path d="M4 20V10M10 20V4M16 20v-7M22 20H2" />,
  group: <path d="M3 21V8l6-4 6 4v13M15 21V12h6v9M7 12h4M7 16h4" />,
  assets: <path d="M3 7h18v12H3zM8 7V5h8v2M3 12h18" />,
  budgets: <path d="M12 21a9 9 0 1 0 0-18v9h9a9 9 0 0 0-9-9" />,
  assistant: <path d="M12 3l1.8 4.7L18.5 9.5l-4.7 1.8L12 16l-1.8-4.7L5.5 9.5l4.7-1.8zM19 15l.9 2.1L22 18l-2.1.9L19 21l-.9-2.1L16 18l2.1-.9z" />,
  tax: <path d="M5 19 19 5M7.5 9a1.5 1.5 0 1 0 0-3 1.5 1.5 0 0 0 0 3M16.5 18a1.5 1.5 0 1 0 0-3 1.5 1.5 0 0 0 0 3" />,
  settings: <path d="M12 15a3 3 0 1 0 0-6 3 3 0 0 0 0 6M19.4 15a1.7 1.7 0 0 0 .3 1.8l.1.1a2 2 0 1 1-2.8 2.8l-.1-.1a1.7 1.7 0 0 0-2.9 1.2V21a2 2 0 1 1-4 0v-.1a1.7 1.7 0 0 0-2.9-1.2l-.1.1a2 2 0 1 1-2.8-2.8l.1-.1A1.7 1.7 0 0 0 3 14H3a2 2 0 1 1 0-4h.1a1.7 1.7 0 0 0 1.2-2.9l-.1-.1A2 2 0 1 1 7 4.2l.1.1A1.7 1.7 0 0 0 10 3.1V3a2 2 0 1 1 4 0v.1a1.7 1.7 0 0 0 2.9 1.2l.1-.1a2 2 0 1 1 2.8 2.8l-.1.1a1.7 1.7 0 0 0 1.2 2.9h.1a2 2 0 1 1 0 4h-.1a1.7 1.7 0 0 0-1.5 1" />,
  journal: <path d="M5 4h12a2 2 0 0 1 2 2v14H7a2 2 0 0 1-2-2zM9 8h6M9 12h6" />,
  accounts: <path d="M4 5h16M4 10h16M4 15h10M4 20h7" />,
  trial: <path d="M12 4v16M5 8h14M5 8l-3 6h6zM19 8l-3 6h6z" />,
  practice: <path d="M4 7h16v13H4zM9 7V4h6v3M4 13h16" />,
  record: <path d="M12 5v14M5 12h14" />,
  more: <path d="M4 6h16M4 12h16M4 18h16" />,
};

// One stroke for every line icon of the frame and the settings areas, so they read as one set.
export function LineIcon({ children, className }: { children: ReactNode; className?: string }) {
  return (
    <svg
      viewBox="0 0 24 24"
      fill="none"
      stroke="currentColor"
      strokeWidth={1.8}
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden="true"
      focusable="false"
      className={className ?? "size-4 shrink-0"}
    >
      {children}
    </svg>
  );
}

export function NavIconView({ icon, className }: { icon: NavIcon; className?: string }) {
  return <LineIcon className={className}>{NAV_ICON_PATHS[icon]}</LineIcon>;
}
