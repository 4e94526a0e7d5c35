import { WorkerApiError } from "./errors";
import { FakeService } from "./testing/fake-service";
import { ORIGIN_SETTING_REFUSED } from "./urls";
import { createWebService, type WebServiceDeps } from "./web-service";

const ORIGIN = "https://svc.example";

function setUp(overrides: Partial<WebServiceDeps> = {}) {
  const fake = new FakeService().on("GET", /^\/api\//, { json: { ok: true } });
  const invoke = vi.fn(async (command: string): Promise<unknown> => (command === "native_auth_token" ? "tok-1" : null));
  const service = createWebService({ originSetting: ORIGIN, fetch: fake.fetch, isDesktop: () => true, invoke, ...overrides });
  return { fake, invoke, service };
}

describe("web service addresses", () => {
  it.each([
    ["a tab", "/api/cloud/\tstatus"],
    ["another prefix", "/apix/status"],
    ["no leading slash", "api/status"],
    ["a backslash", "/api\\..\\admin"],
    ["a dot segment", "/api/../admin"],
    ["an encoded dot segment", "/api/%2e%2e/admin"],
    ["a control character", "/api/a\u0085b"],
    ["an over-long path", `/api/${"a".repeat(4_092)}`],
  ])("refuses a path with %s before any request", async (_case, path) => {
    const { fake, service } = setUp();
    await expect(service.fetch(path)).rejects.toThrow("Invalid API path.");
    expect(fake.requests).toHaveLength(0);
  });

  it.each(["http://svc.example", "https://user:pw@svc.example", "https://svc.example/v1", "https://svc.example?", "not a url"])(
    "refuses the origin setting %j",
    async (originSetting) => {
      const { fake, service } = setUp({ originSetting });
      await expect(service.fetch("/api/cloud/status")).rejects.toThrow(ORIGIN_SETTING_REFUSED);
      expect(fake.requests).toHaveLength(0);
    },
  );

  it("puts the path on the origin", async () => {
    const { fake, service } = setUp({ originSetting: `${ORIGIN}/` });
    await service.fetch("/api/cloud/status?x=1");
    expect(fake.requests[0]!.url.href).toBe(`${ORIGIN}/api/cloud/status?x=1`);
  });
});

describe("the desktop session token", () => {
  it("is asked for once and sent as a bearer token, without cookies", async () => {
    const { fake, invoke, service } = setUp();
    await service.fetch("/api/a", { credentials: "include" });
    await service.fetch("/api/b");
    expect(invoke.mock.calls.filter(([command]) => command === "native_auth_token")).toHaveLength(1);
    for (const request of fake.requests) {
      expect(request.headers.get("authorization")).toBe("Bearer tok-1");
      expect(request.credentials).toBe("omit");
    }
  });

  it("keeps an authorization the call already carries, and sends none when credentials are omitted", async () => {
    const { fake, invoke, service } = setUp();
    await service.fetch("/api/a", { headers: { authorization: "Device abc" } });
    await service.fetch("/api/b", { credentials: "omit" });
    expect(invoke).not.toHaveBeenCalled();
    expect(fake.requests[0]!.headers.get("authorization")).toBe("Device abc");
    expect(fake.requests[1]!.headers.has("authorization")).toBe(false);
  });

  it("sends without a token when the keychain fails, and asks again next time", async () => {
    const invoke = vi.fn().mockRejectedValueOnce(new Error("locked")).mockResolvedValue("tok-2");
    const { fake, service } = setUp({ invoke });
    await service.fetch("/api/a");
    await service.fetch("/api/b");
    expect(fake.requests[0]!.headers.has("authorization")).toBe(false);
    expect(fake.requests[1]!.headers.get("authorization")).toBe("Bearer tok-2");
  });

  it("is asked for again after signing in and out", async () => {
    const tokens = ["old", "new", null];
    const invoke = vi.fn(async (command: string) => (command === "native_auth_token" ? tokens.shift() : null));
    const { fake, service } = setUp({ invoke });
    await service.fetch("/api/a");
    await service.signIn();
    await service.fetch("/api/b");
    await service.signOut();
    await service.fetch("/api/c");
    expect(fake.requests.map((request) => request.headers.get("authorization"))).toEqual([
      "Bearer old",
      "Bearer new",
      null,
    ]);
  });

  it("is never added in a browser, where the caller's credentials hold", async () => {
    const { fake, invoke, service } = setUp({ isDesktop: () => false });
    await service.fetch("/api/a", { credentials: "include" });
    expect(invoke).not.toHaveBeenCalled();
    expect(fake.requests[0]!.credentials).toBe("include");
    expect(fake.requests[0]!.headers.has("authorization")).toBe(false);
  });
});

describe("requestJson", () => {
  it("shapes a refusal as WorkerApiError with status and retry-after", async () => {
    const { fake, service } = setUp();
    fake.on("GET", "/api/busy", { status: 503, headers: { "retry-after": "7200" }, text: "busy" });
    const error = await service.requestJson("/api/busy").catch((caught: unknown) => caught);
    expect(error).toBeInstanceOf(WorkerApiError);
    expect(error).toMatchObject({ message: "Online request failed", status: 503, retryAfterSeconds: 3_600 });
  });

  it("turns a dropped connection into status 0", async () => {
    const { fake, service } = setUp();
    fake.on("GET", "/api/drop", { drop: true });
    await expect(service.requestJson("/api/drop")).rejects.toMatchObject({ name: "WorkerApiError", status: 0 });
  });

  it("gives up after its time-out, even while the body is still coming", async () => {
    vi.useFakeTimers();
    try {
      const { fake, service } = setUp();
      fake.on("GET", "/api/slow", { delayMs: 60_000, json: {} });
      const call = service.requestJson("/api/slow", { timeoutMs: 5_000 }).catch((error: unknown) => error);
      await vi.advanceTimersByTimeAsync(5_000);
      expect(await call).toMatchObject({ status: 0, cause: expect.objectContaining({ name: "TimeoutError" }) });
    } finally {
      vi.useRealTimers();
    }
  });

  it("lets the caller's abort through unchanged", async () => {
    const { fake, service } = setUp();
    fake.on("GET", "/api/slow", { delayMs: 10_000, json: {} });
    const controller = new AbortController();
    const call = service.requestJson("/api/slow", { signal: controller.signal });
    controller.abort();
    await expect(call).rejects.toMatchObject({ name: "AbortError" });
  });
});
