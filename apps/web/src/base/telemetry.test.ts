import { afterEach, describe, expect, it, vi } from "vitest";
import { recordRegistration } from "./telemetry";

afterEach(() => {
  localStorage.clear();
  vi.unstubAllGlobals();
});

describe("registration", () => {
  it("is reported once, under the hashed device id, only with consent and a device", async () => {
    const fetch = vi.fn(() => Promise.resolve(new Response("{}")));
    vi.stubGlobal("fetch", fetch);
    await recordRegistration("dev-1");
    expect(fetch).not.toHaveBeenCalled();
    localStorage.setItem("tavoro.measurementConsent", "granted");
    await recordRegistration(null);
    await recordRegistration("dev-1");
    await recordRegistration("dev-1");
    expect(fetch).toHaveBeenCalledTimes(1);
    const [url, init] = fetch.mock.calls[0] as unknown as [string, RequestInit];
    expect(url).toMatch(/\/api\/events$/);
    expect(JSON.parse(init.body as string)).toMatchObject({
      events: [{ name: "CompleteRegistration", eventId: "reg-4d74fae89c3baf1d1535a831a930400e" }],
      consent: true,
      deviceId: "dev-1",
    });
  });
});
