// Failed reads reach the user once through the reporter, unless the screen shows
// them or the engine does not serve the method.
import { DbError } from "@/base/db-error";
import { resetReporterForTests } from "@/notify/notify";
import { currentToasts, mountToaster, resetToastsForTests } from "@/notify/toasts";
import { createQueryClient } from "./query-client";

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
