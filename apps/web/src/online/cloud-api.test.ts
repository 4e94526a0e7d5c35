import { CANNOT_REACH_CLOUD, createCloudApi } from "./cloud-api";
import { CloudApiError } from "./errors";
import { FakeService, type FakeReply } from "./testing/fake-service";
import { createWebService } from "./web-service";

function setUp() {
  const fake = new FakeService();
  const service = createWebService({
    originSetting: "https://svc.example",
    fetch: fake.fetch,
    isDesktop: () => false,
    invoke: async () => null,
  });
  return { fake, api: createCloudApi(service) };
}

describe("cloud management calls", () => {
  it("reads the switches only when exactly true, with cookies", async () => {
    const { fake, api } = setUp();
    fake.on("GET", "/api/cloud/status", { json: { enabled: "true", branches: true } });
    expect(await api.status()).toEqual({ enabled: false, branches: true });
    expect(fake.requests[0]!.credentials).toBe("include");
  });

  it("pages members by 100 and activity by 30, with encoded ids and cursors", async () => {
    const { fake, api } = setUp();
    fake.on("GET", /\/members$|\/activity$/, { json: { items: [{ id: 1 }], nextCursor: "c2" } });
    expect(await api.members("bk/1", "a b&c")).toEqual({ items: [{ id: 1 }], nextCursor: "c2" });
    await api.activity("bk1");
    const [members, activity] = fake.requests;
    expect(members!.url.pathname).toBe("/api/cloud/books/bk%2F1/members");
    expect(members!.url.search).toBe("?limit=100&cursor=a+b%26c");
    expect(activity!.url.search).toBe("?limit=30");
  });

  it("sends the caller's idempotency key with a new book and bytes as an octet stream", async () => {
    const { fake, api } = setUp();
    fake.on("POST", /./, { json: { ok: true } });
    await api.createBook({ name: "Duka" }, "key-1");
    await api.move("bk1", new Uint8Array([1, 2, 3]));
    expect(fake.requests[0]!.headers.get("idempotency-key")).toBe("key-1");
    expect(fake.requests[0]!.json()).toEqual({ name: "Duka" });
    expect(fake.requests[1]!.headers.get("content-type")).toBe("application/octet-stream");
  });

  it("answers an exported file with the name the service gave", async () => {
    const { fake, api } = setUp();
    fake.on("POST", "/api/cloud/books/bk1/activity/export", {
      text: "a,b\n",
      headers: { "content-type": "text/csv", "content-disposition": 'attachment; filename="activity.csv"' },
    });
    const file = await api.exportActivity("bk1", { format: "csv" });
    expect(file.name).toBe("activity.csv");
    expect(await file.blob.text()).toBe("a,b\n");
  });
});

describe("cloud failures", () => {
  const cases: [string, FakeReply, Partial<CloudApiError>][] = [
    ["401 without a body", { status: 401 }, { code: "UNAUTHORIZED", message: "", status: 401 }],
    [
      "a coded refusal",
      { status: 403, json: { code: "SECOND_FACTOR_REQUIRED", error: "Turn on two-step sign-in." } },
      { code: "SECOND_FACTOR_REQUIRED", message: "Turn on two-step sign-in.", status: 403 },
    ],
    [
      "a rate limit",
      { status: 429, headers: { "retry-after": "30" }, text: "slow down" },
      { code: "UNAVAILABLE", status: 429, retryAfterSeconds: 30 },
    ],
    ["a success that is not JSON", { status: 200, text: "<html>" }, { code: "UNAVAILABLE", status: 200 }],
    ["a dropped connection", { drop: true }, { code: "UNAVAILABLE", message: CANNOT_REACH_CLOUD, status: 0 }],
  ];

  it.each(cases)("shapes %s", async (_case, reply, expected) => {
    const { fake, api } = setUp();
    fake.on("GET", "/api/cloud/books/bk1/roles", reply);
    const error = await api.roles("bk1").catch((caught: unknown) => caught);
    expect(error).toBeInstanceOf(CloudApiError);
    expect(error).toMatchObject(expected);
  });

  it("says OFFLINE when the browser knows it is offline", async () => {
    const { fake, api } = setUp();
    fake.on("GET", "/api/cloud/books", { drop: true });
    const onLine = vi.spyOn(navigator, "onLine", "get").mockReturnValue(false);
    try {
      await expect(api.books()).rejects.toMatchObject({ code: "OFFLINE", message: CANNOT_REACH_CLOUD });
    } finally {
      onLine.mockRestore();
    }
  });

  it("treats a call that outlives its time-out as unreachable", async () => {
    vi.useFakeTimers();
    try {
      const { fake, api } = setUp();
      fake.on("GET", "/api/cloud/books", { delayMs: 120_000, json: { books: [] } });
      const call = api.books().catch((error: unknown) => error);
      await vi.advanceTimersByTimeAsync(30_000);
      expect(await call).toMatchObject({ code: "UNAVAILABLE", status: 0 });
    } finally {
      vi.useRealTimers();
    }
  });
});
