// The cloud transport against a programmable books server.
// @vitest-environment node
import { WrittenArgs } from "@/base/value-encoding";
import { isSecureBooksServer } from "@/online/books-server";
import { createRemoteTransport, type FetchFunction } from "./remote-transport";

interface Seen {
  url: string;
  method: string;
  headers: Record<string, string>;
  body: unknown;
}

type Reply = (seen: Seen) => Promise<Response> | Response;

/** A books server whose answers the test programs, call by call. */
function fakeServer(replies: Reply[]) {
  const seen: Seen[] = [];
  const fetchFn: FetchFunction = async (url, init) => {
    const request = { url, method: init.method ?? "GET", headers: init.headers as Record<string, string>, body: init.body };
    seen.push(request);
    const reply = replies.shift();
    if (!reply) throw new Error(`unexpected request ${url}`);
    return reply(request);
  };
  return { seen, fetchFn };
}

const ok = (result: unknown) => () => Response.json({ ok: true, result });
const status = (code: number, body?: unknown) => () =>
  body === undefined ? new Response("", { status: code }) : Response.json(body, { status: code });
const networkDown = () => Promise.reject(new TypeError("Failed to fetch"));

/** A server that holds each request until the test releases its method. */
function gatedServer() {
  const seen: string[] = [];
  const gates = new Map<string, () => void>();
  const fetchFn: FetchFunction = async (_url, init) => {
    const method = JSON.parse(init.body as string).method as string;
    seen.push(method);
    await new Promise<void>((resolve) => gates.set(method, resolve));
    return Response.json({ ok: true, result: method });
  };
  return { seen, fetchFn, release: (method: string) => gates.get(method)!() };
}

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));
const SERVER = "https://books.example.com/";

afterEach(() => vi.unstubAllGlobals());

describe("the cloud transport", () => {
  it("runs writes one at a time in call order while reads overlap, each after the writes before it", async () => {
    const server = gatedServer();
    const transport = createRemoteTransport(SERVER, "bk1", async () => "t", server.fetchFn);
    const calls = [
      transport("createInvoice", [{}]),
      transport("listInvoices", [{}]),
      transport("createBill", [{}]),
      transport("listBills", [{}]),
    ];
    await flush();
    expect(server.seen).toEqual(["createInvoice"]);
    server.release("createInvoice");
    await flush();
    // Both wait only for the first write; the last read waits for the second write too.
    expect(server.seen).toEqual(["createInvoice", "listInvoices", "createBill"]);
    server.release("createBill");
    await flush();
    expect(server.seen).toEqual(["createInvoice", "listInvoices", "createBill", "listBills"]);
    server.release("listInvoices");
    server.release("listBills");
    await expect(Promise.all(calls)).resolves.toEqual(["createInvoice", "listInvoices", "createBill", "listBills"]);
    await transport.drain();
  });

  it("sends the ticket, and an idempotency key with writes only", async () => {
    const server = fakeServer([ok(1), ok(2)]);
    const transport = createRemoteTransport(SERVER, "bk1", async () => "t", server.fetchFn);
    await transport("createInvoice", [{}]);
    await transport("listInvoices", [{}]);
    expect(server.seen[0]!.url).toBe("https://books.example.com/v1/books/bk1/rpc");
    expect(server.seen[0]!.headers.authorization).toBe("Bearer t");
    expect(server.seen[0]!.headers["idempotency-key"]).toBeTruthy();
    expect(server.seen[1]!.headers["idempotency-key"]).toBeUndefined();
  });

  it("sends arguments written already as they stand in the request's body", async () => {
    const server = fakeServer([ok(1)]);
    const transport = createRemoteTransport(SERVER, "bk1", async () => "t", server.fetchFn);
    await transport("importStatement", [new WrittenArgs(new TextEncoder().encode('[{"lines":[{"amount":5}]}]'), 1)]);
    expect(JSON.parse(new TextDecoder().decode(server.seen[0]!.body as Uint8Array))).toEqual({ method: "importStatement", args: [{ lines: [{ amount: 5 }] }] });
  });

  it("sends a write again with the same key once after a network failure, then reports an unknown outcome", async () => {
    const server = fakeServer([networkDown, ok({ id: "inv1" }), networkDown, networkDown]);
    const transport = createRemoteTransport(SERVER, "bk1", async () => "t", server.fetchFn);
    await expect(transport("createInvoice", [{}])).resolves.toEqual({ id: "inv1" });
    const [a, b] = server.seen;
    expect(a!.headers["idempotency-key"]).toBe(b!.headers["idempotency-key"]);
    expect(transport.isOwnRequest(a!.headers["idempotency-key"]!)).toBe(true);

    vi.stubGlobal("navigator", { onLine: false });
    await expect(transport("createInvoice", [{}])).rejects.toMatchObject({
      message: "Cannot reach your books. Check your connection and try again.",
      code: "OFFLINE",
      unknownOutcome: true,
    });
    expect(server.seen).toHaveLength(4);
  });

  it("does not resend a read after a network failure", async () => {
    const server = fakeServer([networkDown]);
    const transport = createRemoteTransport(SERVER, "bk1", async () => "t", server.fetchFn);
    await expect(transport("listBills", [])).rejects.toMatchObject({ code: "UNAVAILABLE", unknownOutcome: false });
  });

  /** A ticket cache as the book's: it keeps the last ticket, and `force` makes the next one. */
  const ticketCache = (first: string, ...later: string[]) => {
    let kept = first;
    return vi.fn(async (force: boolean) => (force ? (kept = later.shift() ?? kept) : kept));
  };

  it("refreshes the ticket once on a 401, and fails with UNAUTHORIZED on the second", async () => {
    const getTicket = ticketCache("old", "fresh", "fresher");
    const server = fakeServer([status(401), ok(1), status(401), status(401)]);
    const transport = createRemoteTransport(SERVER, "bk1", getTicket, server.fetchFn);
    await expect(transport("listBills", [])).resolves.toBe(1);
    expect(server.seen.map((s) => s.headers.authorization)).toEqual(["Bearer old", "Bearer fresh"]);
    await expect(transport("listBills", [])).rejects.toMatchObject({ code: "UNAUTHORIZED" });
    expect(server.seen.map((s) => s.headers.authorization).slice(2)).toEqual(["Bearer fresh", "Bearer fresher"]);
    expect(getTicket.mock.calls.filter(([force]) => force)).toHaveLength(2);
  });

  it("sends each call under the ticket the cache holds then, so a ticket renewed elsewhere serves at once", async () => {
    const getTicket = ticketCache("member", "station");
    const server = fakeServer([ok(1), ok(2)]);
    const transport = createRemoteTransport(SERVER, "bk1", getTicket, server.fetchFn);
    await transport("listBills", []);
    await getTicket(true);
    await transport("listBills", []);
    expect(server.seen.map((s) => s.headers.authorization)).toEqual(["Bearer member", "Bearer station"]);
  });

  const refused = status(422, { ok: false, error: { message: "Enter a valid date", code: "INVALID_DATE" } });
  const serverFailed = "The books server could not complete this request.";

  it.each([
    ["the server's own failure", refused, "Enter a valid date", "INVALID_DATE"],
    ["an unreadable 429", status(429), serverFailed, "RATE_LIMITED"],
    ["an unreadable 413", status(413), serverFailed, "INVALID_INPUT"],
    ["a reply without result", () => Response.json({ ok: true }), "The books server returned an incomplete response.", "UNAVAILABLE"],
  ])("fails on %s", async (_case, reply, message, code) => {
    const transport = createRemoteTransport(SERVER, "bk1", async () => "t", fakeServer([reply]).fetchFn);
    await expect(transport("listBills", [])).rejects.toMatchObject({ message, code });
  });

  it("reads stored files as bytes with their metadata, and a missing one as null", async () => {
    const meta = btoa(JSON.stringify({ name: "r.png" }));
    const server = fakeServer([
      () => new Response(new Uint8Array([1, 2]), { headers: { "tavoro-attachment": meta } }),
      status(404, { ok: false, error: { message: "Not found", code: "NOT_FOUND" } }),
      () => new Response(new Uint8Array([1]), { headers: { "tavoro-attachment": "%%%" } }),
    ]);
    const transport = createRemoteTransport(SERVER, "bk1", async () => "t", server.fetchFn);
    await expect(transport("getAttachment", ["a/1"])).resolves.toEqual({ name: "r.png", bytes: new Uint8Array([1, 2]) });
    expect(server.seen[0]!.url).toBe("https://books.example.com/v1/books/bk1/attachments/a%2F1");
    await expect(transport("getAttachment", ["a2"])).resolves.toBeNull();
    await expect(transport("getAttachment", ["a3"])).rejects.toMatchObject({
      message: "The attachment response is incomplete.",
    });
  });

  it("refuses a whole-book export without asking the server", async () => {
    const transport = createRemoteTransport(SERVER, "bk1", async () => "t", fakeServer([]).fetchFn);
    await expect(transport("exportDatabase", [])).rejects.toMatchObject({ code: "NO_PERMISSION" });
  });
});

describe("books server addresses", () => {
  it.each([
    ["https://books.example.com", true],
    ["http://localhost:8080/", true],
    ["http://127.0.0.1:9000", true],
    ["http://books.example.com", false],
    ["http://localhost.example.com", false],
    ["https://user:pw@books.example.com", false],
    ["https://books.example.com/?a=1", false],
    ["https://books.example.com/#top", false],
    ["ftp://books.example.com", false],
    ["not a url", false],
  ])("%s is secure: %s", (url, secure) => {
    expect(isSecureBooksServer(url)).toBe(secure);
  });

  it("refuses an insecure server when the transport is made", () => {
    expect(() => createRemoteTransport("http://books.example.com", "bk1", async () => "t")).toThrow(
      "Choose a secure books server.",
    );
  });
});
