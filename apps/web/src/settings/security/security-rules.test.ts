import { describe, expect, it } from "vitest";
import { deviceLabel } from "@/settings/shared/when-and-where";
import {
  enforceBlocked,
  isHttpsUrl,
  normaliseDomain,
  orderSessions,
  protocolFor,
  ssoMessage,
  type AccountSession,
} from "./security-rules";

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

describe("domains", () => {
  it.each([
    ["HTTPS://Acme.CO.KE/careers?x=1", "acme.co.ke"],
    ["http://www.acme.com/", "www.acme.com"],
    ["wanjiru@Acme.co.ke", "acme.co.ke"],
    ["acme.co.ke.", "acme.co.ke"],
    ["acme", null],
    ["-acme.com", null],
    ["acme.c0m", null],
    ["acme.k", null],
    [`${"a".repeat(64)}.com`, null],
    ["acme .com", null],
  ])("%s → %s", (typed, domain) => {
    expect(normaliseDomain(typed)).toBe(domain);
  });
});

describe("identity provider", () => {
  it("Google Workspace forces SAML; the others keep what was chosen", () => {
    expect(protocolFor("google", "oidc")).toBe("saml");
    expect(protocolFor("okta", "oidc")).toBe("oidc");
    expect(protocolFor("entra", "saml")).toBe("saml");
  });
  it.each([
    ["https://login.example.com/tenant", true],
    ["http://login.example.com", false],
    ["javascript:alert(1)", false],
    ["https://", false],
  ])("%s followed: %s", (url, ok) => {
    expect(isHttpsUrl(url)).toBe(ok);
  });
});

describe("enforcing", () => {
  const ready = { verifiedDomain: true, provider: true, configuredAt: 100, testedAt: 100, ownerTwoStep: true };
  it.each([
    [{}, null],
    [{ testedAt: 99 }, "Test sign-in first."],
    [{ testedAt: null }, "Test sign-in first."],
    [{ verifiedDomain: false }, "Verify a domain first."],
    [{ provider: false }, "Connect your identity provider first."],
    [{ ownerTwoStep: false }, "Switch on two-step sign-in for your own account first."],
  ])("%j", (change, reason) => {
    expect(enforceBlocked({ ...ready, ...change })).toBe(reason);
  });
});

it("maps single sign-on codes, others to a general text", () => {
  expect(ssoMessage("SHARED_DOMAIN")).toBe("Use your company's own domain, not a public email service.");
  expect(ssoMessage("NOPE")).toBe("That didn't work. Try again.");
});
