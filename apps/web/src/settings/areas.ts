// The settings areas in display order, the gate each one waits on, and the badges the
// list shows beside them. The list page and the settings frame's side list both read
// the areas through `visibleAreas`, so a switch turned off removes a row from both.
import type { BackupKind } from "@/page/backup-nudge";
import type { Grant } from "@/engine/catalogue";

export type SettingsAreaId =
  | "business"
  | "businesses"
  | "team"
  | "blocks"
  | "extensions"
  | "developers"
  | "audit"
  | "kra"
  | "etims"
  | "backups"
  | "sync"
  | "signIn"
  | "security"
  | "rewards"
  | "assistant"
  | "categories"
  | "approvals"
  | "dimensions"
  | "locations"
  | "display"
  | "help";

export type AreaGate =
  | "cloud"
  | "cloudOwner"
  | "kraEnabled"
  | "etimsVisible"
  | "signedIn"
  | "rewardsOpen"
  | "dimensionsOn"
  | "stockOrLocationsOn";

export interface SettingsArea {
  id: SettingsAreaId;
  path: string;
  title: string;
  description: string;
  gate?: AreaGate;
  permission?: Grant;
}

export const SETTINGS_AREAS: readonly SettingsArea[] = [
  { id: "business", path: "/settings/business", title: "Business & invoices", description: "Name, phone, Till/Paybill, KRA PIN, start date" },
  { id: "businesses", path: "/settings/businesses", title: "Businesses", description: "Switch, add, rename or remove" },
  { id: "team", path: "/settings/team", title: "Team", description: "Members, roles and support access", gate: "cloud" },
  { id: "blocks", path: "/settings/blocks", title: "Features", description: "Switch on what your business uses" },
  {
    id: "extensions",
    path: "/settings/extensions",
    title: "Your own lists and tasks",
    description: "Lists and automatic tasks made for how you work",
    permission: "ext.manage",
  },
  {
    id: "developers",
    path: "/settings/developers",
    title: "For developers",
    description: "Connect other software to your books",
    gate: "cloudOwner",
  },
  { id: "audit", path: "/settings/audit", title: "Audit log", description: "Who changed what, and when", permission: "reports.view" },
  { id: "kra", path: "/settings/kra", title: "KRA", description: "Your taxes on KRA, filing from here", gate: "kraEnabled" },
  { id: "etims", path: "/settings/etims", title: "eTIMS invoices", description: "Invoices signed by KRA eTIMS", gate: "etimsVisible" },
  { id: "backups", path: "/settings/backups", title: "Backups", description: "Keep a copy of your books somewhere safe" },
  { id: "sync", path: "/settings/sync", title: "Your other devices", description: "The same books on your phone, laptop and more" },
  {
    id: "signIn",
    path: "/settings/sign-in",
    title: "Sign-in",
    description: "Single sign-on with your company accounts",
    gate: "cloudOwner",
  },
  {
    id: "security",
    path: "/settings/security",
    title: "Security",
    description: "Two-step sign-in, signed-in devices, delete account",
    gate: "signedIn",
  },
  { id: "rewards", path: "/settings/rewards", title: "Rewards", description: "Your link, businesses you brought, payouts", gate: "rewardsOpen" },
  { id: "assistant", path: "/settings/assistant", title: "AI", description: "Mode, team policy and activity" },
  { id: "categories", path: "/settings/categories", title: "Categories", description: "Money in, money out, where money lives" },
  { id: "approvals", path: "/settings/approvals", title: "Approvals", description: "Which documents need a yes, and from whom" },
  {
    id: "dimensions",
    path: "/settings/dimensions",
    title: "Branches and projects",
    description: "Branches, departments and projects to split your figures by",
    gate: "dimensionsOn",
    permission: "reports.view",
  },
  {
    id: "locations",
    path: "/settings/locations",
    title: "Locations",
    description: "Shops, stores and warehouses that hold stock",
    gate: "stockOrLocationsOn",
    permission: "stock.view",
  },
  { id: "display", path: "/settings/display", title: "Display", description: "Light, dark or the same as this device" },
  { id: "help", path: "/settings/help", title: "Help & app info", description: "WhatsApp support, app details, check my books" },
];

const BY_ID = new Map(SETTINGS_AREAS.map((area) => [area.id, area]));

export function settingsArea(id: SettingsAreaId): SettingsArea {
  return BY_ID.get(id)!;
}

/** What the gates of the areas are decided from. */
export interface AreaFacts {
  isCloud: boolean;
  /** The cloud access record names the user an Owner (false until it is read). */
  isOwner: boolean;
  signedIn: boolean;
  grants: ReadonlySet<string>;
  /** The cloud access record is still loading: every permission counts as held. */
  grantsLoading: boolean;
  /** The switches of `listModules`; absent until they are read. */
  modules: Readonly<Record<string, boolean>> | null;
  kraEnabled: boolean;
  etimsVisible: boolean;
  rewardsOpen: boolean;
  packId: string | null;
  /** Paths whose screen has not been built: a row never leads to a blank page. */
  standIn: (path: string) => boolean;
}

// A module missing from the list counts as on; until the list is read no module
// row shows, so a book with dimensions off never flashes the row.
function moduleOn(facts: AreaFacts, id: string): boolean {
  return facts.modules !== null && facts.modules[id] !== false;
}

export function gateHolds(gate: AreaGate, facts: AreaFacts): boolean {
  switch (gate) {
    case "cloud":
      return facts.isCloud;
    case "cloudOwner":
      return facts.isCloud && facts.isOwner;
    case "kraEnabled":
      return facts.kraEnabled;
    case "etimsVisible":
      return facts.etimsVisible;
    case "signedIn":
      return facts.signedIn;
    case "rewardsOpen":
      return facts.rewardsOpen && facts.packId === "ke";
    case "dimensionsOn":
      return moduleOn(facts, "dimensions");
    case "stockOrLocationsOn":
      return moduleOn(facts, "stock") || moduleOn(facts, "locations");
  }
}

export function areaVisible(area: SettingsArea, facts: AreaFacts): boolean {
  if (facts.standIn(area.path)) return false;
  if (area.gate && !gateHolds(area.gate, facts)) return false;
  return !area.permission || facts.grantsLoading || facts.grants.has(area.permission);
}

export function visibleAreas(facts: AreaFacts): SettingsArea[] {
  return SETTINGS_AREAS.filter((area) => areaVisible(area, facts));
}

export type AreaBadgeTone = "outline" | "success" | "warning";

export interface AreaBadge {
  text: string;
  tone: AreaBadgeTone;
}

export type EtimsState = "on" | "paused" | "settingUp" | "off";

export interface BadgeFacts {
  businesses: number;
  backup: BackupKind | undefined;
  /** The eTIMS service's state while it is enabled; absent until it reports. */
  etims?: EtimsState;
}

const ETIMS_BADGES: Record<Exclude<EtimsState, "off">, AreaBadge> = {
  on: { text: "On", tone: "success" },
  paused: { text: "Paused", tone: "warning" },
  settingUp: { text: "Setting up", tone: "outline" },
};

export function areaBadges(facts: BadgeFacts): Partial<Record<SettingsAreaId, AreaBadge>> {
  const badges: Partial<Record<SettingsAreaId, AreaBadge>> = {};
  if (facts.businesses > 1) badges.businesses = { text: String(facts.businesses), tone: "outline" };
  if (facts.etims && facts.etims !== "off") badges.etims = ETIMS_BADGES[facts.etims];
  if (facts.backup === "first") badges.backups = { text: "Not backed up", tone: "warning" };
  else if (facts.backup === "stale") badges.backups = { text: "Out of date", tone: "warning" };
  return badges;
}

/** The area a path belongs to: its own page or one below it. */
export function currentArea(pathname: string, areas: readonly SettingsArea[]): SettingsAreaId | null {
  const found = areas.find((area) => pathname === area.path || pathname.startsWith(`${area.path}/`));
  return found?.id ?? null;
}
