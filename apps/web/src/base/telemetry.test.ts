import { afterEach, describe, expect, it, vi } from "vitest";
import { recordEvent, recordRegistration, setTelemetryDesktop, startTelemetry } from "./telemetry";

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

describe("the platform of events", () => {
  it("is the desktop's for events recorded before telemetry starts inside the desktop host", () => {
    setTelemetryDesktop(true);
    recordEvent("setup_completed");
    startTelemetry();
    const queue = JSON.parse(localStorage.getItem("tavoro.analyticsQueue") ?? "[]") as { event: string; props: { platform: string } }[];
    expect(queue.map((event) => [event.event, event.props.platform])).toEqual([
      ["setup_completed", "desktop"],
      ["app_opened", "desktop"],
    ]);
  });
});
