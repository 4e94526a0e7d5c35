// The ticket cache of cloud books against a programmable web service.
// @vitest-environment node
import { clearCloudTickets, cloudTicket, ticketCanSign } from "./cloud-tickets";
import { setWebServiceFetch } from "./web-service";

vi.mock("@/notify/notify", () => ({ reportError: vi.fn() }));

function ticket(claims: Record<string, unknown>): string {
  const part = btoa(JSON.stringify(claims)).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
  return `${part}.signature`;
}

const issued = (seconds = 600) => ticket({ iat: 1_000, exp: 1_000 + seconds, perms: ["sales.view"] });

function service(replies: (() => Response)[]) {
  const bodies: unknown[] = [];
  setWebServiceFetch(async (path, init) => {
    expect(path).toBe("/api/cloud/ticket");
    bodies.push(JSON.parse(init.body as string));
    const reply = replies.shift();
    if (!reply) throw new Error("unexpected ticket request");
    return reply();
  });
  return bodies;
}

afterEach(() => {
  clearCloudTickets();
  setWebServiceFetch(null);
  vi.useRealTimers();
});

describe("cloud tickets", () => {
  it("shares one fetch between concurrent asks and reuses it until 30 s before it ends", async () => {
    vi.useFakeTimers();
    const first = issued(600);
    const bodies = service([() => Response.json({ ticket: first }), () => Response.json({ ticket: "second" })]);
    const [a, b] = await Promise.all([cloudTicket("bk1", false), cloudTicket("bk1", false)]);
    expect([a, b]).toEqual([first, first]);
    expect(bodies).toEqual([{ bookId: "bk1" }]);
    vi.advanceTimersByTime(569_000);
    await expect(cloudTicket("bk1", false)).resolves.toBe(first);
    vi.advanceTimersByTime(1_000);
    await expect(cloudTicket("bk1", false)).resolves.toBe("second");
  });

  it("keeps purposes apart, takes a fresh one when forced, and forgets all at sign-out", async () => {
    const bodies = service([
      () => Response.json({ ticket: issued() }),
      () => Response.json({ ticket: issued() }),
      () => Response.json({ ticket: issued() }),
      () => Response.json({ ticket: issued() }),
    ]);
    await cloudTicket("bk1", false);
    await cloudTicket("bk1", false, "ai");
    await cloudTicket("bk1", true);
    clearCloudTickets();
    await cloudTicket("bk1", false);
    expect(bodies).toEqual([{ bookId: "bk1" }, { bookId: "bk1", purpose: "ai" }, { bookId: "bk1" }, { bookId: "bk1" }]);
  });

  it.each([
    [403, { code: "SECOND_FACTOR_REQUIRED" }, "SECOND_FACTOR_REQUIRED"],
    [403, {}, "FORBIDDEN"],
    [401, {}, "UNAUTHORIZED"],
    [404, {}, "NOT_FOUND"],
    [500, {}, "UNAVAILABLE"],
    [200, { ticket: 7 }, "UNAVAILABLE"],
  ])("answers status %i %j with %s", async (status, body, code) => {
    service([() => Response.json(body, { status })]);
    await expect(cloudTicket("bk1", false)).rejects.toMatchObject({
      message: "Cannot open these books right now.",
      code,
    });
  });

  it("knows a ticket that may sign fiscal documents", () => {
    expect(ticketCanSign(ticket({ iat: 1, exp: 2, perms: ["etims.sign"] }))).toBe(true);
    expect(ticketCanSign(issued())).toBe(false);
    expect(ticketCanSign("garbage")).toBe(false);
  });
});
