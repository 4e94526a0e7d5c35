import { describe, expect, it } from "vitest";
import { deviceLabel, orderSessions, type AccountSession } from "./devices";

describe("devices", () => {
  it.each([
    ["Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/131.0 Safari/537.36 Edg/131.0", "Edge on Windows"],
    ["Mozilla/5.0 (Linux; Android 14) AppleWebKit/537.36 (KHTML, like Gecko) SamsungBrowser/25.0 Chrome/121.0 Mobile Safari/537.36", "Samsung Internet on Android"],
    ["Mozilla/5.0 (iPhone; CPU iPhone OS 17_0 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.0 Mobile/15E148 Safari/604.1", "Safari on iPhone"],
    ["Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0; rv:133.0) Gecko/20100101 Firefox/133.0", "Firefox on Mac"],
    ["Mozilla/5.0 (X11; CrOS x86_64 14541.0.0) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/131.0 Safari/537.36", "Chrome on ChromeOS"],
    ["curl/8.5", "Unknown device"],
    ["", "Unknown device"],
  ])("%s", (ua, label) => {
    expect(deviceLabel(ua)).toBe(label);
  });

  it("puts this device first, then the latest activity", () => {
    const s = (id: string, lastActive: number): AccountSession => ({ id, userAgent: null, ipAddress: null, createdAt: 0, lastActive });
    expect(orderSessions([s("a", 5), s("b", 9), s("me", 1)], "me").map((x) => x.id)).toEqual(["me", "b", "a"]);
  });
});
