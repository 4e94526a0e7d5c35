// @vitest-environment node
// The gateway client over the wire: the fake web service on loopback HTTPS
// with its test authority answers the seven calls and the failures a test
// scripts, and the client turns them into answers or one KraError.
import { request as httpsRequest } from "node:https";
import { createWebService, type FetchLike } from "@/online/web-service";
import { createKraGateway, isKraOffline, KRA_OFFLINE, KRA_UNREACHABLE, KraError, kraOffersFiling, type KraGateway, type KraStatus } from "./kra-gateway";

interface Fake {
  port: number;
  ca: string;
  origin: string;
  state: object;
  requests: { path: string; headers: Record<string, string>; body: unknown }[];
  addUser(fields: { email: string; name?: string }): { id: string };
  signIn(email: string): { token: string };
  script(route: string, behaviour: Record<string, unknown>): void;
  reset(): Promise<void>;
  close(): Promise<void>;
}
interface KraState {
  pins: { pin: string; name: string; state: string; verifiedAt: string }[];
  pinChecks: Map<string, unknown>;
  invoices: Map<string, unknown>;
  obligations: Map<string, unknown>;
  enabled: boolean;
}

// Loaded by path at run time: the fake is plain JavaScript outside the interface's sources.
const fakeModule = (name: string) => new URL(`../../../../tests/fakes/web-service/${name}`, import.meta.url).href;
const { startWebService } = (await import(/* @vite-ignore */ fakeModule("index.mjs"))) as { startWebService: () => Promise<Fake> };
const { kraOf } = (await import(/* @vite-ignore */ fakeModule("kra.mjs"))) as { kraOf: (state: object) => KraState };

/** fetch over node:https to the fake's port, trusting its test authority, as a browser fails: TypeError. */
function fetchTo(fake: Fake): FetchLike {
  return (input, init = {}) =>
    new Promise((resolve, reject) => {
      const url = new URL(input);
      const signal = init.signal;
      const headers: Record<string, string> = { host: url.host };
      new Headers(init.headers).forEach((value, name) => (headers[name] = value));
      const outgoing = httpsRequest(
        { host: "127.0.0.1", port: fake.port, path: url.pathname + url.search, method: init.method ?? "GET", headers, ca: fake.ca, servername: url.hostname, agent: false },
        (incoming) => {
          const chunks: Buffer[] = [];
          incoming.on("data", (chunk: Buffer) => chunks.push(chunk));
          incoming.on("error", () => reject(new TypeError("Failed to fetch")));
          incoming.on("end", () => {
            const status = incoming.statusCode ?? 500;
            const body = status === 204 ? null : Buffer.concat(chunks);
            resolve(new Response(body, { status, headers: incoming.headers as Record<string, string> }));
          });
        },
      );
      outgoing.on("error", () => reject(signal?.aborted ? signal.reason : new TypeError("Failed to fetch")));
      signal?.addEventListener("abort", () => outgoing.destroy());
      outgoing.end(typeof init.body === "string" ? init.body : undefined);
    });
}

let fake: Fake;
let gateway: KraGateway;
let kra: KraState;

beforeAll(async () => {
  fake = await startWebService();
});
afterAll(() => fake.close());
beforeEach(async () => {
  await fake.reset();
  kra = kraOf(fake.state);
  fake.addUser({ email: "wanjiku@duka.co.ke", name: "Wanjiku Kamau" });
  const { token } = fake.signIn("wanjiku@duka.co.ke");
  const service = createWebService({
    originSetting: fake.origin,
    fetch: fetchTo(fake),
    isDesktop: () => true,
    invoke: async (command) => (command === "native_auth_token" ? token : undefined),
  });
  gateway = createKraGateway(service);
});

async function failure(call: Promise<unknown>): Promise<[string, string, number]> {
  const error = await call.then(
    () => null,
    (caught: unknown) => caught,
  );
  if (!(error instanceof KraError)) throw new Error(`Expected a KraError, got ${String(error)}`);
  return [error.code, error.message, error.status];
}

describe("the seven calls", () => {
  it("reads the status, checks and proves PINs, and asks for an invoice and the taxes on a PIN", async () => {
    expect(await gateway.status()).toEqual({ enabled: true, products: ["obligations", "pin", "invoice", "tot", "nil"], pins: [], environment: "sandbox" });
    const sent = fake.requests.at(-1)!;
    expect(sent.path).toBe("/api/kra/status");
    expect(sent.headers.authorization).toMatch(/^Bearer /);

    kra.pinChecks.set("P051234567X", { valid: true, name: "Acme Ltd", problem: "  " });
    expect(await gateway.pinCheck("P051234567X")).toEqual({ valid: true, name: "Acme Ltd", problem: null });

    const status = await gateway.verifyPin({ pin: "A012345678B", taxpayerType: "KE", taxpayerId: "12345678", name: "Wanjiku Kamau" });
    expect(status.pins.map((pin) => [pin.pin, pin.state])).toEqual([["A012345678B", "verified"]]);
    expect(fake.requests.at(-1)!.body).toEqual({ pin: "A012345678B", taxpayerType: "KE", taxpayerId: "12345678", name: "Wanjiku Kamau" });

    kra.invoices.set("KRAACME0001", { supplierName: "Acme Ltd", supplierPin: "P051234567X", salesDate: "2026-03-04", total: 1_160_000, taxable: 1_000_000, tax: 160_000, extra: "<b>x</b>" });
    const found = await gateway.invoiceCheck({ invoiceNumber: "KRAACME0001", invoiceDate: "2026-03-04" });
    expect(found).toEqual({
      found: true,
      invoice: { supplierName: "Acme Ltd", supplierPin: "P051234567X", salesDate: "2026-03-04", invoiceDate: null, customerPin: null, total: 1_160_000, taxable: 1_000_000, tax: 160_000 },
    });
    expect(await gateway.invoiceCheck({ invoiceNumber: "NOPE", invoiceDate: "2026-03-04" })).toEqual({ found: false, invoice: null });

    kra.obligations.set("A012345678B", [{ id: "tot", name: "Turnover Tax" }, { name: "  " }]);
    expect(await gateway.obligations("A012345678B")).toEqual({ pin: "A012345678B", obligations: [{ id: "tot", name: "Turnover Tax" }] });
  });

  it("files TOT and nil returns with the month and year of the period and confirmed: true", async () => {
    kra.pins = [{ pin: "A012345678B", name: "W", state: "verified", verifiedAt: "2026-01-01T00:00:00Z" }];
    const tot = await gateway.fileTot({ pin: "A012345678B", month: "03", year: "2026", grossTurnover: 10_000_000 });
    expect(fake.requests.at(-1)!.body).toEqual({ pin: "A012345678B", month: "03", year: "2026", grossTurnover: 10_000_000, confirmed: true });
    expect([tot.computedTax, tot.utilizedCredit, tot.taxPayable]).toEqual([150_000, 0, 150_000]);
    expect(tot.ackNumber).toMatch(/^KRA/);
    const nil = await gateway.fileNil({ pin: "A012345678B", obligationCode: "5", month: "03", year: "2026" });
    expect(nil.ackNumber).toMatch(/^KRA/);
    expect(fake.requests.at(-1)!.body).toEqual({ pin: "A012345678B", obligationCode: "5", month: "03", year: "2026", confirmed: true });
    expect(await failure(gateway.fileNil({ pin: "A012345678B", obligationCode: "5", month: "03", year: "2026" }))).toEqual([
      "already_filed",
      "A return for this period is already filed on iTax.",
      409,
    ]);
  });
});

describe("failures", () => {
  const CODES = ["kra_disabled", "unauthorized", "invalid", "not_verified", "review", "limit", "already_filed", "rejected", "unknown_outcome", "upstream", "busy"];

  it("takes a known error code with its trimmed message, whatever the status", async () => {
    for (const code of CODES) {
      fake.script("POST /api/kra/pin-check", { status: 422, code, message: `  KRA says ${code}.  `, times: 1 });
      expect(await failure(gateway.pinCheck("A012345678B"))).toEqual([code, `KRA says ${code}.`, 422]);
    }
  });

  it.each([
    ["404 without a code", { status: 404, body: { error: "gone" } }, ["kra_disabled", KRA_UNREACHABLE, 404]],
    ["401 without a code", { status: 401, body: {} }, ["unauthorized", KRA_UNREACHABLE, 401]],
    ["500 with a message", { status: 500, body: { message: "Try later" } }, ["server", "Try later", 500]],
    ["503 as a page", { status: 503, body: "<html>Service unavailable</html>" }, ["server", KRA_UNREACHABLE, 503]],
    ["429", { status: 429, body: { error: "slow_down" } }, ["upstream", KRA_UNREACHABLE, 429]],
    ["200 that is not JSON", { status: 200, body: "<html>ok</html>" }, ["upstream", KRA_UNREACHABLE, 200]],
  ])("maps %s", async (_name, behaviour, expected) => {
    fake.script("GET /api/kra/status", { ...behaviour, times: 1 });
    expect(await failure(gateway.status())).toEqual(expected);
  });

  it("a switched-off gateway is kra_disabled; a session the service does not know is unauthorized", async () => {
    kra.enabled = false;
    expect(await failure(gateway.pinCheck("A012345678B"))).toEqual(["kra_disabled", "The KRA gateway is not available.", 404]);
    await fake.reset();
    expect((await failure(gateway.status()))[0]).toBe("unauthorized");
  });

  it("a dropped connection is offline, and the offline family is network, upstream, server and busy", async () => {
    fake.script("GET /api/kra/status", { drop: true, times: 1 });
    expect(await failure(gateway.status())).toEqual(["network", KRA_OFFLINE, 0]);
    for (const [code, offline] of [["network", true], ["upstream", true], ["server", true], ["busy", true], ["review", false], ["kra_disabled", false]] as const) {
      expect(isKraOffline(new KraError(code, "", 0))).toBe(offline);
    }
    expect(isKraOffline(new Error("other"))).toBe(false);
  });

  it("an aborted request stays an abort, even while the gateway is slow", async () => {
    fake.script("GET /api/kra/status", { delayMs: 2_000, times: 1 });
    const controller = new AbortController();
    const asked = gateway.status(controller.signal);
    setTimeout(() => controller.abort(new DOMException("The user left.", "AbortError")), 50);
    const error = await asked.catch((caught: unknown) => caught);
    expect(error).not.toBeInstanceOf(KraError);
    expect((error as { name?: string }).name).toBe("AbortError");
  });
});

describe("what the status offers", () => {
  it("offers filing for real only from an enabled production gateway with TOT or nil returns", () => {
    const live: KraStatus = { enabled: true, products: ["nil"], pins: [], environment: "production" };
    expect(kraOffersFiling(live)).toBe(true);
    expect(kraOffersFiling({ ...live, environment: "sandbox" })).toBe(false);
    expect(kraOffersFiling({ ...live, products: ["pin", "obligations"] })).toBe(false);
    expect(kraOffersFiling({ ...live, enabled: false })).toBe(false);
    expect(kraOffersFiling(undefined)).toBe(false);
  });
});
