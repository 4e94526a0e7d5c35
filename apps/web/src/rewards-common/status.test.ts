import { describe, expect, it, vi } from "vitest";
import { createWebService } from "@/online/web-service";
import { fetchRewardsOpen } from "./status";

function serviceAnswering(response: () => Response) {
  const fetch = vi.fn(async (_url: string, _init?: RequestInit) => response());
  const service = createWebService({
    originSetting: "https://app.tavoro.example",
    fetch,
    isDesktop: () => false,
    invoke: async () => null,
  });
  return { service, fetch };
}

describe("rewards status", () => {
  it.each([
    [{ open: true }, true],
    [{ open: false }, false],
    [{ open: "true" }, false],
    [{}, false],
    [null, false],
  ])("reads %j as open %s", async (body, open) => {
    const { service } = serviceAnswering(() => Response.json(body));
    await expect(fetchRewardsOpen(service)).resolves.toBe(open);
  });

  it("asks without a referrer and fails on a refusal", async () => {
    const { service, fetch } = serviceAnswering(() => new Response("{}", { status: 503 }));
    await expect(fetchRewardsOpen(service)).rejects.toThrow();
    const init = fetch.mock.calls[0]?.[1];
    expect(fetch.mock.calls[0]?.[0]).toBe("https://app.tavoro.example/api/rewards/status");
    expect(init?.referrerPolicy).toBe("no-referrer");
    expect(init?.method).toBe("GET");
  });
});
