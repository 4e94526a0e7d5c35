import { describe, expect, it, vi } from "vitest";
import { CloudApiError } from "@/online/errors";
import type { WebService } from "@/online/web-service";
import { createDeveloperApi, REQUEST_FAILED } from "./developer-api";
import { SERVER_UNREACHABLE, createWebhooksApi } from "./webhooks-api";

const reply = (status: number, body: unknown) => new Response(JSON.stringify(body), { status, headers: { "content-type": "application/json" } });

function serviceAnswering(answer: () => Promise<Response>): WebService {
  return { fetch: vi.fn(answer) } as unknown as WebService;
}

describe("developer calls on the cloud API", () => {
  it.each([
    ["the service's words", reply(409, { code: "KEY_LIMIT", error: "A book holds at most 25 keys." }), "KEY_LIMIT", "A book holds at most 25 keys."],
    ["no words", reply(500, {}), "UNAVAILABLE", REQUEST_FAILED],
    ["a 401 without a code", reply(401, {}), "UNAUTHORIZED", REQUEST_FAILED],
  ])("a failure with %s", async (_, response, code, message) => {
    const api = createDeveloperApi(serviceAnswering(async () => response));
    const error = await api.listKeys("book1").catch((e: unknown) => e);
    expect(error).toBeInstanceOf(CloudApiError);
    expect(error).toMatchObject({ code, message });
  });

  it("an unreachable service is told as such", async () => {
    const api = createDeveloperApi(serviceAnswering(() => Promise.reject(new TypeError("Failed to fetch"))));
    await expect(api.listKeys("book1")).rejects.toMatchObject({ message: "Cannot reach Tavoro Cloud.", status: 0 });
  });
});

describe("webhook calls on the books server", () => {
  const book = { bookId: "book1", serverUrl: "https://books.example.com" };

  it("takes a fresh ticket once after a 401 and then fails with the server's words", async () => {
    const tickets: boolean[] = [];
    const fetcher = vi.fn(async () => reply(401, { ok: false, error: { code: "UNAUTHORIZED", message: "Your ticket for these books has ended." } }));
    const api = createWebhooksApi(book, async (force) => (tickets.push(force), "t"), fetcher as unknown as typeof fetch);
    await expect(api.list()).rejects.toMatchObject({ code: "UNAUTHORIZED", message: "Your ticket for these books has ended." });
    expect(tickets).toEqual([false, true]);
    expect(fetcher).toHaveBeenCalledTimes(2);
  });

  it("sends the ticket as bearer to the book's webhooks and reads the result", async () => {
    const fetcher = vi.fn(async (_url: string, _init: RequestInit) => reply(200, { ok: true, result: { secret: "whsec_1", previousValidUntil: "x" } }));
    const api = createWebhooksApi(book, async () => "t1", fetcher as unknown as typeof fetch);
    await expect(api.rotate("wh 1")).resolves.toEqual({ secret: "whsec_1", previousValidUntil: "x" });
    const [url, init] = fetcher.mock.calls[0]!;
    expect(url).toBe("https://books.example.com/v1/books/book1/webhooks/wh%201/rotate");
    expect(new Headers(init.headers).get("authorization")).toBe("Bearer t1");
  });

  it("a network failure asks to try again", async () => {
    const api = createWebhooksApi(book, async () => "t", (() => Promise.reject(new TypeError("offline"))) as unknown as typeof fetch);
    await expect(api.list()).rejects.toMatchObject({ message: SERVER_UNREACHABLE });
  });
});
