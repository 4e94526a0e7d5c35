// What the list of businesses shows: each row's name and detail line, and
// the cloud books still being made that this device holds no entry for.
import type { BusinessRecord } from "@/device/businesses";
import { PACKS } from "@/packs/packs";

export interface CloudBook {
  bookId: string;
  name: string;
  status: string;
  orgId: string | null;
  role: string | null;
  country: string | null;
}

const SEPARATOR = " · ";
export const UNNAMED = "New business";

export function shownName(name: string): string {
  return name.trim() === "" ? UNNAMED : name;
}

function countryOf(packId: string | null): string | null {
  return PACKS.find((pack) => pack.id === packId)?.country ?? null;
}

function backupDay(at: string, locale: string): string | null {
  const time = Date.parse(at);
  if (Number.isNaN(time)) return null;
  return new Intl.DateTimeFormat(locale, { day: "numeric", month: "long", year: "numeric" }).format(new Date(time));
}

export function detailLine(record: BusinessRecord, all: readonly BusinessRecord[], locale = "en-KE"): string {
  if (record.packId === null) return "Not set up yet";
  const parts: (string | null)[] = [countryOf(record.packId)];
  if (record.mode === "cloud") {
    parts.push("Cloud books");
    if (record.noAccess) parts.push("No access");
    else if (all.some((other) => other.mode === "device" && other.movedTo === record.bookId)) parts.push("Device copy");
  } else if (record.movedTo) {
    parts.push("Moved to the cloud");
  } else {
    const day = record.lastBackupAt ? backupDay(record.lastBackupAt, locale) : null;
    parts.push(day ? `Backed up ${day}` : "Not backed up");
  }
  return parts.filter((part): part is string => !!part).join(SEPARATOR);
}

/** The service's list as cloud books, skipping what is not one. */
export function cloudBooksOf(list: readonly unknown[]): CloudBook[] {
  const books: CloudBook[] = [];
  for (const item of list) {
    if (typeof item !== "object" || item === null) continue;
    const raw = item as Record<string, unknown>;
    if (typeof raw.bookId !== "string" || raw.bookId === "") continue;
    const text = (value: unknown) => (typeof value === "string" ? value : null);
    books.push({
      bookId: raw.bookId,
      name: text(raw.name) ?? "",
      status: text(raw.status) ?? "active",
      orgId: text(raw.orgId),
      role: text(raw.role),
      country: text(raw.country),
    });
  }
  return books;
}

/** Cloud books still being made, which no business of this device opens yet. */
export function unfinishedBooks(books: readonly CloudBook[], records: readonly BusinessRecord[]): CloudBook[] {
  const known = new Set(records.filter((record) => record.mode === "cloud").map((record) => record.bookId));
  return books.filter((book) => book.status === "provisioning" && !known.has(book.bookId));
}

export interface MoveContext {
  openId: string;
  cloudAvailable: boolean;
}

/** Whether "Move to the cloud" is offered on the row. */
export function moveOffered(record: BusinessRecord, ctx: MoveContext): boolean {
  return ctx.cloudAvailable && record.id === ctx.openId && record.mode === "device" && record.packId !== null && !record.movedTo;
}

/**
 * The organisation new cloud books join: the one of the books this device already
 * opens as their Owner, or null (the service makes a new one) when there are none
 * or several. Books the device does not open yet never count, so books made by an
 * attempt whose answer was lost do not change the provision key of the retry.
 */
export function moveOrganisation(books: readonly CloudBook[], records: readonly BusinessRecord[]): string | null {
  const opened = new Set(records.filter((record) => record.mode === "cloud" && !record.noAccess).map((record) => record.bookId));
  const orgs = new Set(books.filter((book) => book.role === "owner" && book.orgId !== null && opened.has(book.bookId)).map((book) => book.orgId));
  return orgs.size === 1 ? [...orgs][0]! : null;
}
