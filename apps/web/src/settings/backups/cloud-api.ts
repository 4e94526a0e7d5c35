// Calls to the cloud backup service. The device is known by the signed-in session:
// the session cookie in a browser, the shell's bearer token in the desktop program.
// Every failure leaves as a CloudBackupError worded by the one table below.
import type { BackupMeta } from "@/wasm/sealing";
import { errorMessage } from "@/notify/errors";
import { isUnreachable } from "@/online/errors";
import { webService, type WebService } from "@/online/web-service";
import type { CloudCopy } from "./rules";

const BASE = "/api/backups";
const LIST_TIMEOUT_MS = 20_000;
const UPLOAD_TIMEOUT_MS = 120_000;

export const OFFLINE_BACKUP = "You're offline. Your cloud backup will run when you're back online.";
export const SIGNED_OUT_WAIT = "Sign in to back up to the cloud. Your cloud backup waits until you do.";

// What each failure reads; `permanent` ones stop the runner until the user acts.
const FAILURES: Record<string, { message: string; permanent?: true }> = {
  offline: { message: OFFLINE_BACKUP },
  signed_out: { message: SIGNED_OUT_WAIT },
  too_large: { message: "These books are too large for cloud backup. Save a backup file instead.", permanent: true },
  device_removed: {
    message: "This device was removed from your account. Sign in again, then switch cloud backup on.",
    permanent: true,
  },
  not_found: { message: "This cloud backup is gone. Choose another." },
  rate_limited: { message: "Too many backups at once. Your cloud backup will try again later." },
  unavailable: { message: "The cloud backup service isn't answering. Your cloud backup will try again later." },
};

export class CloudBackupError extends Error {
  readonly code: string;
  readonly status: number;
  readonly permanent: boolean;
  constructor(code: string, status: number) {
    const known = FAILURES[code] ?? FAILURES.unavailable!;
    super(known.message);
    this.name = "CloudBackupError";
    this.code = code;
    this.status = status;
    this.permanent = known.permanent === true;
  }
}

/** What a failure reads under a field or in a card: the service's own words, else the shared ones. */
export function failureText(error: unknown): string {
  return error instanceof CloudBackupError ? error.message : errorMessage(error);
}

async function failureOf(response: Response): Promise<CloudBackupError> {
  let code = "";
  try {
    const body = (await response.json()) as { code?: unknown };
    if (typeof body.code === "string") code = body.code;
  } catch {
    // A body that is not JSON leaves the status to tell.
  }
  if (response.status === 401) return new CloudBackupError("signed_out", 401);
  if (response.status === 429) return new CloudBackupError("rate_limited", 429);
  if (code in FAILURES) return new CloudBackupError(code, response.status);
  return new CloudBackupError(response.status === 404 ? "not_found" : "unavailable", response.status);
}

function readCopy(value: unknown): CloudCopy | null {
  if (typeof value !== "object" || value === null) return null;
  const v = value as Record<string, unknown>;
  if (typeof v.businessId !== "string" || typeof v.name !== "string") return null;
  const text = (key: string) => (typeof v[key] === "string" ? (v[key] as string) : "");
  return {
    businessId: v.businessId,
    name: v.name,
    companyName: text("companyName"),
    createdAt: text("createdAt"),
    storedAt: text("storedAt"),
    size: typeof v.size === "number" && v.size >= 0 ? v.size : 0,
  };
}

export function createCloudBackups(service: WebService = webService) {
  async function send(path: string, init: RequestInit & { timeoutMs?: number }): Promise<Response> {
    let response: Response;
    try {
      response = await service.fetch(`${BASE}${path}`, { credentials: "include", ...init });
    } catch (error) {
      if (isUnreachable(error)) throw new CloudBackupError("offline", 0);
      throw error;
    }
    if (!response.ok) throw await failureOf(response);
    return response;
  }

  async function json(response: Response): Promise<Record<string, unknown>> {
    try {
      const value: unknown = await response.json();
      return typeof value === "object" && value !== null ? (value as Record<string, unknown>) : {};
    } catch {
      throw new CloudBackupError("unavailable", response.status);
    }
  }

  const business = (id: string) => `/${encodeURIComponent(id)}`;

  return {
    async upload(businessId: string, file: Uint8Array, meta: BackupMeta): Promise<CloudCopy | null> {
      const response = await send(business(businessId), {
        method: "PUT",
        body: file as BodyInit,
        headers: {
          "content-type": "application/octet-stream",
          "x-backup-created": meta.createdAt,
          "x-backup-company": encodeURIComponent(meta.companyName),
        },
        timeoutMs: UPLOAD_TIMEOUT_MS,
      });
      return readCopy((await json(response)).backup);
    },

    async list(businessId?: string): Promise<CloudCopy[]> {
      const query = businessId ? `?businessId=${encodeURIComponent(businessId)}` : "";
      const body = await json(await send(query, { method: "GET", timeoutMs: LIST_TIMEOUT_MS }));
      const copies = Array.isArray(body.backups) ? body.backups : [];
      return copies.map(readCopy).filter((copy): copy is CloudCopy => copy !== null);
    },

    async download(copy: Pick<CloudCopy, "businessId" | "name">): Promise<Uint8Array> {
      const response = await send(`${business(copy.businessId)}/${encodeURIComponent(copy.name)}`, {
        method: "GET",
        timeoutMs: UPLOAD_TIMEOUT_MS,
      });
      return new Uint8Array(await response.arrayBuffer());
    },

    async deleteAll(businessId: string): Promise<number> {
      const body = await json(await send(`?businessId=${encodeURIComponent(businessId)}`, { method: "DELETE", timeoutMs: LIST_TIMEOUT_MS }));
      return typeof body.deleted === "number" ? body.deleted : 0;
    },
  };
}

export type CloudBackups = ReturnType<typeof createCloudBackups>;
export const cloudBackups: CloudBackups = createCloudBackups();
