// Failed reads reach the user once through the reporter, unless the screen shows them.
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
});
