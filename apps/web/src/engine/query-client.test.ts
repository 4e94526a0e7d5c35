// Failed reads reach the user once through the reporter, unless the screen shows
// them or the engine does not serve the method.
import { DbError } from "@/base/db-error";
import { resetReporterForTests } from "@/notify/notify";
import { currentToasts, mountToaster, resetToastsForTests } from "@/notify/toasts";
import { QueryObserver, onlineManager } from "@tanstack/react-query";
import { answerBookReadsOffline, createQueryClient, invalidateFiscalFirst } from "./query-client";

beforeEach(() => {
  resetReporterForTests();
  resetToastsForTests();
});

describe("query failures", () => {
  it("are reported unless the query shows its own error", async () => {
    mountToaster();
    const client = createQueryClient();
    const fail = () => Promise.reject(new DbError("x", "CONFLICT"));
    await client.fetchQuery({ queryKey: ["db", "inline"], queryFn: fail, meta: { inlineError: true } }).catch(() => {});
    expect(currentToasts()).toEqual([]);
    await client.fetchQuery({ queryKey: ["db", "shown"], queryFn: fail }).catch(() => {});
    expect(currentToasts().map((t) => t.title)).toEqual(["Couldn't load this page"]);
  });

  it("are a closed gate, not a failure, when the engine does not serve the method", async () => {
    mountToaster();
    const client = createQueryClient();
    const unserved = () => Promise.reject(new DbError("Unknown database request", "INVALID_INPUT"));
    await client.fetchQuery({ queryKey: ["db", "unserved"], queryFn: unserved }).catch(() => {});
    expect(currentToasts()).toEqual([]);
  });
});

describe("reads while the browser is offline", () => {
  afterEach(() => onlineManager.setOnline(true));

  it("run for a book on this device, while the online services' reads wait", async () => {
    onlineManager.setOnline(false);
    const client = createQueryClient();
    answerBookReadsOffline(client);
    const read = (queryKey: string[]) => {
      const observer = new QueryObserver(client, { queryKey, queryFn: async () => "answered" });
      const unsubscribe = observer.subscribe(() => {});
      return { observer, unsubscribe };
    };
    const book = read(["db", "balances"]);
    const status = read(["status"]);
    const service = read(["rewards", "summary"]);
    await vi.waitFor(() => expect(book.observer.getCurrentResult().data).toBe("answered"));
    await vi.waitFor(() => expect(status.observer.getCurrentResult().data).toBe("answered"));
    expect(service.observer.getCurrentResult().fetchStatus).toBe("paused");
    for (const { unsubscribe } of [book, status, service]) unsubscribe();
  });

  it("wait without it, as the cache does by default", () => {
    onlineManager.setOnline(false);
    const observer = new QueryObserver(createQueryClient(), { queryKey: ["db", "balances"], queryFn: async () => "answered" });
    const unsubscribe = observer.subscribe(() => {});
    expect(observer.getCurrentResult().fetchStatus).toBe("paused");
    unsubscribe();
  });
});

describe("invalidateFiscalFirst", () => {
  it.each([
    ["refetch", ["fiscal", "fiscal", "books", "status"], []],
    ["stale", ["fiscal", "fiscal"], ["books", "status"]],
  ] as const)("with the rest %s, reads the fiscal queries before the others", async (rest, read, leftStale) => {
    const client = createQueryClient();
    const reads: string[] = [];
    const keys = [
      [["db", "etims", "invoiceFiscal", "inv-1"], "fiscal"],
      [["db", "getInvoice", "inv-1"], "books"],
      [["db", "etims", "docs", "inv-1"], "fiscal"],
      [["status"], "status"],
    ] as const;
    const observers = keys.map(([queryKey, name]) => new QueryObserver(client, { queryKey: [...queryKey], queryFn: async () => (reads.push(name), name) }));
    const stops = observers.map((observer) => observer.subscribe(() => {}));
    await Promise.all(keys.map(([queryKey]) => client.fetchQuery({ queryKey: [...queryKey] })));
    reads.length = 0;
    await invalidateFiscalFirst(rest, client);
    expect(reads).toEqual(read);
    const stale = keys.filter(([queryKey]) => client.getQueryState([...queryKey])?.isInvalidated).map(([, name]) => name);
    expect(stale).toEqual(leftStale);
    stops.forEach((stop) => stop());
  });
});
