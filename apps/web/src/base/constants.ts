// The constants many screens share: the product's words, money account roles,
// backup bookkeeping keys, and the addresses that are build settings (read from
// the build's environment, with the maker's defaults).

export const PRODUCT_NAME = "Tavoro";
export const TAGLINE = "Your books. Yours to keep.";
/** The repeated line printed along documents. */
export const MICROTEXT = "TAVORO · YOUR BOOKS · YOURS TO KEEP ·";
export const MAKER_NAME = "Morvanta";
export const APP_VERSION = "0.3.0";
export const BACKUP_EXTENSION = ".tavoro";
/** The folder of books, on the desktop and in the browser's private file system. */
export const BOOKS_ROOT = "tavoro-books";

export const MONEY_ACCOUNT_ROLES = ["cash", "bank", "mobileMoney"] as const;
export type MoneyAccountRole = (typeof MONEY_ACCOUNT_ROLES)[number];

/** Book meta keys of the backup reminder. */
export const BACKUP_LAST_AT_META = "backup.lastAt";
export const BACKUP_ENTRIES_META = "backup.entries";
export const CLOUD_BACKUP_META = "cloud.backup";
/** Local storage: until when the backup reminder is snoozed. */
export const BACKUP_SNOOZED_UNTIL_KEY = "tavoro.backup.snoozedUntil";

function setting(value: unknown, fallback: string): string {
  return typeof value === "string" && value.trim() !== "" ? value.trim() : fallback;
}

const env = import.meta.env as Record<string, unknown>;

/** The maker's web service; checked before every call (online services). */
export const WEB_SERVICE_ORIGIN = setting(env.VITE_TAVORO_WEB_SERVICE, "https://app.tavoro.example");
export const WEB_APP_URL = setting(env.VITE_TAVORO_WEB_APP, "https://app.tavoro.example");
export const SITE_URL = setting(env.VITE_TAVORO_SITE, "https://tavoro.example");
export const DOWNLOAD_URL = setting(env.VITE_TAVORO_DOWNLOADS, "https://downloads.tavoro.example");
export const SUPPORT_EMAIL = setting(env.VITE_TAVORO_SUPPORT_EMAIL, "support@tavoro.example");
/** Digits only; empty when there is no support chat. */
export const SUPPORT_CHAT_NUMBER = setting(env.VITE_TAVORO_SUPPORT_CHAT, "").replace(/\D/g, "");
