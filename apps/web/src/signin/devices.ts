// The devices signed in to the account as the account pages and the team's
// activity show them: a moment as day and time, a device named from its
// browser's user agent, and the account's sessions in their order.
/** A moment as "20 May, 16:00". */
export const dateTime = (at: number) =>
  new Intl.DateTimeFormat("en-KE", { day: "numeric", month: "short", hour: "2-digit", minute: "2-digit" }).format(at);

const BROWSERS: [RegExp, string][] = [
  [/Edg(e|A|iOS)?\//, "Edge"],
  [/OPR\/|Opera/, "Opera"],
  [/SamsungBrowser\//, "Samsung Internet"],
  [/Firefox\/|FxiOS\//, "Firefox"],
  [/Chrome\/|CriOS\/|Chromium\//, "Chrome"],
  [/Safari\//, "Safari"],
];

const SYSTEMS: [RegExp, string][] = [
  [/Android/, "Android"],
  [/iPhone/, "iPhone"],
  [/iPad/, "iPad"],
  [/Windows/, "Windows"],
  [/CrOS/, "ChromeOS"],
  [/Macintosh|Mac OS X/, "Mac"],
  [/Linux/, "Linux"],
];

/** "<browser> on <system>", one of them alone, or `unknown` when neither is recognised. */
export function deviceLabel(userAgent: string | null | undefined, unknown = "Unknown device"): string {
  const ua = userAgent ?? "";
  const browser = BROWSERS.find(([pattern]) => pattern.test(ua))?.[1];
  const system = SYSTEMS.find(([pattern]) => pattern.test(ua))?.[1];
  if (browser && system) return `${browser} on ${system}`;
  return browser ?? system ?? unknown;
}

export interface AccountSession {
  id: string;
  userAgent: string | null;
  ipAddress: string | null;
  createdAt: number;
  lastActive: number;
}

/** A moment the service sent as epoch milliseconds or as ISO text; 0 when it is neither. */
export const instantOf = (value: unknown) =>
  typeof value === "string" || typeof value === "number" ? new Date(value).getTime() || 0 : 0;
const at = instantOf;

export function readSession(raw: unknown): AccountSession {
  const r = (typeof raw === "object" && raw !== null ? raw : {}) as Record<string, unknown>;
  const text = (value: unknown) => (typeof value === "string" && value !== "" ? value : null);
  return {
    id: String(r.id ?? ""),
    userAgent: text(r.userAgent),
    ipAddress: text(r.ipAddress),
    createdAt: at(r.createdAt),
    // The later of last active and updated.
    lastActive: Math.max(at(r.lastActiveAt), at(r.updatedAt)),
  };
}

/** The current session first, then the latest activity first. */
export function orderSessions(sessions: AccountSession[], currentId: string | undefined): AccountSession[] {
  return [...sessions].sort((a, b) => Number(b.id === currentId) - Number(a.id === currentId) || b.lastActive - a.lastActive);
}
