import { describe, expect, it } from "vitest";
import {
  PROVIDER_KINDS,
  enforceBlocked,
  isHttpsUrl,
  isTested,
  normaliseDomain,
  protocolFor,
  readOverview,
  ssoMessage,
  type ProviderKind,
} from "./security-rules";
import { providerGuide } from "./sso-guides";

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

describe("the service's overview", () => {
  const at = Date.UTC(2026, 4, 20, 9);
  const overview = (settings: Record<string, unknown>) =>
    readOverview({ domains: [{ domain: "acme.co.ke", status: "verified" }], provider: {}, settings: { kind: "okta", protocol: "oidc", ...settings } });
  it.each([
    ["as text", new Date(at).toISOString(), new Date(at + 1000).toISOString(), true],
    ["as milliseconds", at, at + 1000, true],
    ["mixed", at, new Date(at + 1000).toISOString(), true],
    ["the test before the set-up", at + 1000, at, false],
    ["no test", at, null, false],
  ])("dates %s", (_, configuredAt, testedAt, tested) => {
    expect(isTested(overview({ configuredAt, testedAt }).state)).toBe(tested);
  });
  it("reads a kind it doesn't know as no provider", () => {
    const read = overview({ kind: "ping", protocol: "ws" });
    expect([read.provider.kind, read.provider.protocol, read.provider.connected]).toEqual([null, null, false]);
  });
});

it("has its own steps for every provider and way of connecting", () => {
  const guides = Object.entries(PROVIDER_KINDS).flatMap(([kind, { protocols }]) =>
    protocols.map((protocol) => providerGuide(kind as ProviderKind, protocol).join("\n")),
  );
  expect(guides).toHaveLength(7);
  expect(new Set(guides).size).toBe(7);
});
