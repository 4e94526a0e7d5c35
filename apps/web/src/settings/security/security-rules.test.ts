import { describe, expect, it } from "vitest";
import {
  enforceBlocked,
  isHttpsUrl,
  normaliseDomain,
  protocolFor,
  ssoMessage,
} from "./security-rules";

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
