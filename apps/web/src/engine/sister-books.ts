// Another business's book, opened beside the open one for a piece of work that
// reads it (a group's sister companies): cloud books through their own
// transport, device books through the desktop shell by their business id, and
// in a plain browser through an engine worker of their own that ends with the
// work. Device and browser opens run one at a time across the whole page, so
// two extra books are never open at once; cloud opens run beside them.
import { DbError } from "@/base/db-error";
import type { BusinessRecord } from "@/device/businesses";
import { isDesktopHost } from "@/host/desktop";
import { createDbClient, type DbClient } from "./client";
import { startBookWorker, type BookWorker } from "./hosts/browser/browser-host";
import { openOtherCloudBook } from "./hosts/cloud-book";
import { nativeDatabaseRequest } from "./hosts/native-host";

export type SisterBooksCode = "IN_USE" | "UNAVAILABLE";

/** A sister's book that could not be opened: open in another tab, or not ready. */
export class SisterBooksError extends Error {
  readonly code: SisterBooksCode;
  constructor(code: SisterBooksCode) {
    super(code === "IN_USE" ? "These books are open in another window." : "These books are not ready.");
    this.name = "SisterBooksError";
    this.code = code;
  }
}

export interface SisterHosts {
  desktop: () => boolean;
  native: (businessId: string, method: string, args: unknown[]) => Promise<unknown>;
  worker: (businessId: string) => BookWorker;
  cloud: (business: BusinessRecord) => (method: string, args: unknown[]) => Promise<unknown>;
}

const defaultHosts: SisterHosts = {
  desktop: isDesktopHost,
  native: nativeDatabaseRequest,
  worker: (businessId) => startBookWorker(businessId),
  cloud: (business) => openOtherCloudBook(business),
};

let hosts: SisterHosts = defaultHosts;

/** Tests put scripted hosts here; null brings back the real ones. */
export function setSisterHosts(next: SisterHosts | null): void {
  hosts = next ?? defaultHosts;
}

// The tail of the queue of device and browser opens: each starts once the one
// before it settled, whether it succeeded or not.
let tail: Promise<unknown> = Promise.resolve();

function queued<T>(work: () => Promise<T>): Promise<T> {
  const run = tail.then(work);
  tail = run.then(
    () => undefined,
    () => undefined,
  );
  return run;
}

interface WorkerStatus {
  ready?: unknown;
  lockedByOtherTab?: unknown;
}

async function inWorker<T>(business: BusinessRecord, work: (client: DbClient) => Promise<T>): Promise<T> {
  const worker = hosts.worker(business.id);
  try {
    const client = createDbClient(worker);
    let status: WorkerStatus | null;
    try {
      status = (await client.status()) as WorkerStatus | null;
    } catch (error) {
      if (error instanceof DbError && error.code === "LOCKED") throw new SisterBooksError("IN_USE");
      throw error;
    }
    if (status?.lockedByOtherTab === true) throw new SisterBooksError("IN_USE");
    if (status?.ready !== true) throw new SisterBooksError("UNAVAILABLE");
    return await work(client);
  } finally {
    worker.terminate();
  }
}

/** Opens the book of `business`, runs `work` on a client of it, and gives its result. */
export function withSisterBooks<T>(business: BusinessRecord, work: (client: DbClient) => Promise<T>): Promise<T> {
  if (business.mode === "cloud") {
    let transport: (method: string, args: unknown[]) => Promise<unknown>;
    try {
      transport = hosts.cloud(business);
    } catch (error) {
      return Promise.reject(error);
    }
    return work(createDbClient(transport));
  }
  if (hosts.desktop()) {
    return queued(() => work(createDbClient((method, args) => hosts.native(business.id, method, args))));
  }
  return queued(() => inWorker(business, work));
}
