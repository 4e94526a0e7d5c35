// Cloud copies of device books under /api/backups: a signed-in user's encrypted
// backup files by business, listed newest first, fetched by name, deleted by
// business. The service cannot open a copy, so the device names what it holds in
// headers (`x-backup-company`, percent-encoded, and `x-backup-created`). Tests
// change `backupsOf(state)` to refuse copies: `maxBytes` (413 `too_large`) and
// `deviceRemoved` (403 `device_removed`).
import { HttpError } from "./http.mjs";
import { requireSession } from "./auth.mjs";
import { now } from "./state.mjs";

export const KEPT_COPIES = 10;
const BUSINESS_ID = /^[A-Za-z0-9_-]{1,64}$/;

const fail = (status, code, message) => {
  throw new HttpError(status, code, message);
};

/** The copies the fake holds and its switches; made on first use, gone with `reset()`. */
export function backupsOf(state) {
  state.backups ??= { copies: [], maxBytes: 50 * 1024 * 1024, deviceRemoved: false };
  return state.backups;
}

function entryView(copy) {
  const { businessId, name, companyName, createdAt, storedAt, size } = copy;
  return { businessId, name, companyName, createdAt, storedAt, size };
}

const newestFirst = (a, b) => (a.createdAt < b.createdAt ? 1 : a.createdAt > b.createdAt ? -1 : 0);

function businessIdOf(text) {
  if (!BUSINESS_ID.test(text ?? "")) fail(400, "invalid_business", "Choose a business.");
  return text;
}

function companyOf(ctx) {
  try {
    return decodeURIComponent(String(ctx.headers["x-backup-company"] ?? "")).slice(0, 200);
  } catch {
    return "";
  }
}

function put(ctx, userId, businessId) {
  const store = backupsOf(ctx.state);
  if (store.deviceRemoved) fail(403, "device_removed", "This device was removed from your account.");
  if (ctx.raw.length === 0) fail(400, "empty", "The backup is empty.");
  if (ctx.raw.length > store.maxBytes) fail(413, "too_large", "This backup is too large for cloud backup.");
  const storedAt = new Date(now(ctx.state)).toISOString();
  const created = String(ctx.headers["x-backup-created"] ?? "");
  const createdAt = Number.isFinite(Date.parse(created)) ? created : storedAt;
  const copy = { userId, businessId, name: createdAt, companyName: companyOf(ctx), createdAt, storedAt, size: ctx.raw.length, bytes: ctx.raw };
  store.copies = store.copies.filter((c) => !(c.userId === userId && c.businessId === businessId && c.name === copy.name));
  store.copies.push(copy);
  const own = store.copies.filter((c) => c.userId === userId && c.businessId === businessId).sort(newestFirst);
  const dropped = new Set(own.slice(KEPT_COPIES));
  store.copies = store.copies.filter((c) => !dropped.has(c));
  return { status: 201, json: { backup: entryView(copy) } };
}

export function backupsRoute(ctx) {
  const { user } = requireSession(ctx);
  const store = backupsOf(ctx.state);
  const parts = ctx.path.split("/").slice(3).map((part) => decodeURIComponent(part));
  const mine = (copy) => copy.userId === user.id;
  if (parts.length === 0 && ctx.method === "GET") {
    const wanted = ctx.url.searchParams.get("businessId");
    const copies = store.copies.filter((c) => mine(c) && (!wanted || c.businessId === wanted)).sort(newestFirst);
    return { json: { backups: copies.map(entryView) } };
  }
  if (parts.length === 0 && ctx.method === "DELETE") {
    const businessId = businessIdOf(ctx.url.searchParams.get("businessId") ?? ctx.body?.businessId);
    const before = store.copies.length;
    store.copies = store.copies.filter((c) => !(mine(c) && c.businessId === businessId));
    return { json: { deleted: before - store.copies.length } };
  }
  if (parts.length === 1 && ctx.method === "PUT") return put(ctx, user.id, businessIdOf(parts[0]));
  if (parts.length === 2 && ctx.method === "GET") {
    const copy = store.copies.find((c) => mine(c) && c.businessId === parts[0] && c.name === parts[1]);
    if (!copy) fail(404, "not_found", "This cloud backup is gone.");
    return { bytes: copy.bytes };
  }
  return null;
}
