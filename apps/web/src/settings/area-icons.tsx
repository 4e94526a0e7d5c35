// The settings areas' icons (decorative: the row's title names the area); an area
// that is also a place in the navigation wears the navigation's drawing.
import type { ReactNode } from "react";
import { LineIcon, NAV_ICON_PATHS } from "@/page/nav-icons";
import type { SettingsAreaId } from "./areas";

const PATHS: Record<SettingsAreaId, ReactNode> = {
  business: NAV_ICON_PATHS.invoice,
  businesses: NAV_ICON_PATHS.group,
  team: NAV_ICON_PATHS.people,
  blocks: <path d="M4 4h7v7H4zM13 4h7v7h-7zM4 13h7v7H4zM13 13h7v7h-7z" />,
  extensions: <path d="M8 6h12M8 12h12M8 18h12M4 6h.01M4 12h.01M4 18h.01" />,
  developers: <path d="m8 8-4 4 4 4M16 8l4 4-4 4M14 4l-4 16" />,
  audit: <path d="M12 21a9 9 0 1 0 0-18 9 9 0 0 0 0 18M12 7v5l3 2" />,
  kra: NAV_ICON_PATHS.tax,
  etims: <path d="M6 3h12v18l-3-2-3 2-3-2-3 2zM9 9l2 2 4-4M9 15h6" />,
  backups: <path d="M12 3 4 6v6c0 4.5 3.4 8.3 8 9 4.6-.7 8-4.5 8-9V6zM9 12l2 2 4-4" />,
  sync: <path d="M7 3h10v18H7zM11 18h2M20 8v8M4 8v8" />,
  signIn: <path d="M10 17l5-5-5-5M15 12H3M14 3h5a2 2 0 0 1 2 2v14a2 2 0 0 1-2 2h-5" />,
  security: <path d="M6 11h12v10H6zM8 11V7a4 4 0 0 1 8 0v4M12 15v2" />,
  rewards: <path d="M4 11h16v10H4zM3 7h18v4H3zM12 7v14M12 7S10.5 3 8 3a2 2 0 0 0 0 4M12 7s1.5-4 4-4a2 2 0 0 1 0 4" />,
  assistant: NAV_ICON_PATHS.assistant,
  categories: <path d="M4 4h7l9 9-7 7-9-9zM8 8h.01" />,
  approvals: NAV_ICON_PATHS.approvals,
  dimensions: <path d="M6 3v12M18 9a3 3 0 1 0 0-6 3 3 0 0 0 0 6M6 21a3 3 0 1 0 0-6 3 3 0 0 0 0 6M18 9a9 9 0 0 1-9 9" />,
  locations: <path d="M12 21s-7-6.2-7-11a7 7 0 0 1 14 0c0 4.8-7 11-7 11M12 12.5a2.5 2.5 0 1 0 0-5 2.5 2.5 0 0 0 0 5" />,
  display: <path d="M12 3a9 9 0 1 0 9 9 7 7 0 0 1-9-9" />,
  help: <path d="M12 21a9 9 0 1 0 0-18 9 9 0 0 0 0 18M9.5 9a2.5 2.5 0 1 1 3.5 2.3c-.6.3-1 .9-1 1.6V14M12 17h.01" />,
};

export function AreaIcon({ id, className }: { id: SettingsAreaId; className?: string }) {
  return <LineIcon className={className}>{PATHS[id]}</LineIcon>;
}
