import { afterEach, describe, expect, it, vi } from "vitest";
import type { BusinessRecord } from "@/device/businesses";
import type { BookWorker } from "./hosts/browser/browser-host";
import { setSisterHosts, SisterBooksError, withSisterBooks, type SisterHosts } from "./sister-books";

function business(id: string, fields: Partial<BusinessRecord> = {}): BusinessRecord {
  return { id, mode: "device", name: id, packId: "ke", createdAt: "", openedAt: "", lastBackupAt: null, ...fields };
}

/** A worker that answers `status` with `status` and every other method with its name. */
function fakeWorker(status: unknown, ended: string[], id: string): BookWorker {
  const listeners: ((event: Event) => void)[] = [];
  return {
    addEventListener: (type, listener) => {
      if (type === "message") listeners.push(listener);
    },
    postMessage: (message) => {
      const { id: call, method } = message as { id: number; method: string };
      queueMicrotask(() => {
        const data = method === "status" ? { id: call, ok: true, result: status } : { id: call, ok: true, result: `${id}:${method}` };
        for (const listener of listeners) listener({ data } as MessageEvent);
      });
    },
    terminate: () => ended.push(id),
  };
}

function hosts(fields: Partial<SisterHosts>): SisterHosts {
  return {
    desktop: () => false,
    native: () => Promise.reject(new Error("no desktop")),
    worker: () => {
      throw new Error("no worker");
    },
    cloud: () => () => Promise.reject(new Error("no cloud")),
    ...fields,
  };
}

afterEach(() => setSisterHosts(null));

describe("a sister's book in this browser", () => {
  it.each([
    ["open in another tab", { ready: false, lockedByOtherTab: true }, "IN_USE"],
    ["not ready", { ready: false, lockedByOtherTab: false }, "UNAVAILABLE"],
    ["no status at all", null, "UNAVAILABLE"],
  ] as const)("refuses a book %s and ends its worker", async (_, status, code) => {
    const ended: string[] = [];
    setSisterHosts(hosts({ worker: (id) => fakeWorker(status, ended, id) }));
    const work = vi.fn();
    const failure = await withSisterBooks(business("duka"), work).catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(SisterBooksError);
    expect((failure as SisterBooksError).code).toBe(code);
    expect(work).not.toHaveBeenCalled();
    expect(ended).toEqual(["duka"]);
  });

  it("runs the work on a ready book and ends the worker, also when the work fails", async () => {
    const ended: string[] = [];
    setSisterHosts(hosts({ worker: (id) => fakeWorker({ ready: true, lockedByOtherTab: false }, ended, id) }));
    await expect(withSisterBooks(business("duka"), (client) => client.listAccounts())).resolves.toBe("duka:listAccounts");
    await expect(withSisterBooks(business("shamba"), () => Promise.reject(new Error("broke")))).rejects.toThrow("broke");
    expect(ended).toEqual(["duka", "shamba"]);
  });
});

describe("the order of opens", () => {
  it("opens device books one at a time in the order asked, a failure not stopping the next", async () => {
    const events: string[] = [];
    let open = 0;
    setSisterHosts(
      hosts({
        desktop: () => true,
        native: async (businessId, method) => {
          open += 1;
          expect(open).toBe(1);
          events.push(`${businessId}:${method}`);
          await new Promise((resolve) => setTimeout(resolve, 5));
          open -= 1;
          if (businessId === "b") throw new Error("unreadable");
          return businessId;
        },
      }),
    );
    const work = (client: { status: () => Promise<unknown>; listAccounts: () => Promise<unknown> }) =>
      client.status().then(() => client.listAccounts());
    const results = await Promise.allSettled([
      withSisterBooks(business("a"), work),
      withSisterBooks(business("b"), work),
      withSisterBooks(business("c"), work),
    ]);
    expect(results.map((result) => result.status)).toEqual(["fulfilled", "rejected", "fulfilled"]);
    expect(events).toEqual(["a:status", "a:listAccounts", "b:status", "c:status", "c:listAccounts"]);
  });

  it("reads a cloud book beside a device book that is still open", async () => {
    let releaseDevice: () => void = () => {};
    const deviceDone = new Promise<void>((resolve) => {
      releaseDevice = resolve;
    });
    const cloud = vi.fn(async (method: string) => `cloud:${method}`);
    setSisterHosts(
      hosts({
        desktop: () => true,
        native: async () => {
          await deviceDone;
          return "device";
        },
        cloud: (found) => {
          expect(found.bookId).toBe("bk-1");
          return cloud;
        },
      }),
    );
    const device = withSisterBooks(business("a"), (client) => client.status());
    await expect(withSisterBooks(business("c", { mode: "cloud", bookId: "bk-1" }), (client) => client.listAccounts())).resolves.toBe("cloud:listAccounts");
    releaseDevice();
    await expect(device).resolves.toBe("device");
  });
});
