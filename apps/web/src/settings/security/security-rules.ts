// The rules of the single sign-on page: what a typed domain stores, the
// identity-provider kinds and their protocols, why enforcing is blocked, and
// the one table of single sign-on error texts, and how the service's overview
// reads.
import { instantOf } from "@/signin/devices";

export const DOMAIN_MAX = 253;
export const DOMAIN_ERROR = "Enter a domain like yourcompany.co.ke.";
const LABEL = /^[a-z0-9]([a-z0-9-]{0,61}[a-z0-9])?$/;
const TOP = /^[a-z]{2,63}$/;

/** The domain a typed address or e-mail stands for, lower-cased, or null when it isn't one. */
export function normaliseDomain(typed: string): string | null {
  let text = typed.trim().toLowerCase().replace(/^https?:\/\//, "");
  text = text.slice(text.lastIndexOf("@") + 1);
  text = text.split(/[/?#]/)[0]!.replace(/\.$/, "");
  const labels = text.split(".");
  if (text.length > DOMAIN_MAX || labels.length < 2) return null;
  if (!labels.every((label) => LABEL.test(label)) || !TOP.test(labels.at(-1)!)) return null;
  return text;
}

export type ProviderKind = "entra" | "google" | "okta" | "other";
export type Protocol = "oidc" | "saml";

export const PROVIDER_KINDS: Record<ProviderKind, { label: string; protocols: Protocol[] }> = {
  entra: { label: "Microsoft Entra ID", protocols: ["oidc", "saml"] },
  google: { label: "Google Workspace", protocols: ["saml"] },
  okta: { label: "Okta", protocols: ["oidc", "saml"] },
  other: { label: "Other (SAML or OIDC)", protocols: ["oidc", "saml"] },
};

export const PROTOCOL_LABELS: Record<Protocol, string> = { oidc: "OpenID Connect", saml: "SAML" };

/** The protocol kept when the kind changes: the same one when the kind has it, else its first. */
export function protocolFor(kind: ProviderKind, current: Protocol): Protocol {
  const protocols = PROVIDER_KINDS[kind].protocols;
  return protocols.includes(current) ? current : protocols[0]!;
}

export const FIELD_MAX = 2048;

/** An https address with a host; anything else is not followed or saved. */
export function isHttpsUrl(text: string): boolean {
  try {
    const url = new URL(text.trim());
    return url.protocol === "https:" && url.hostname !== "";
  } catch {
    return false;
  }
}

export interface SsoState {
  verifiedDomain: boolean;
  provider: boolean;
  configuredAt: number | null;
  testedAt: number | null;
  ownerTwoStep: boolean;
}

export const isTested = (s: SsoState) => s.testedAt !== null && s.configuredAt !== null && s.testedAt >= s.configuredAt;

/** Why "Everyone … signs in with single sign-on" can't be switched on yet, or null. */
export function enforceBlocked(s: SsoState): string | null {
  if (!s.verifiedDomain) return "Verify a domain first.";
  if (!s.provider) return "Connect your identity provider first.";
  if (!isTested(s)) return "Test sign-in first.";
  if (!s.ownerTwoStep) return "Switch on two-step sign-in for your own account first.";
  return null;
}

export const SSO_ERRORS: Record<string, string> = {
  INVALID_DOMAIN: DOMAIN_ERROR,
  SHARED_DOMAIN: "Use your company's own domain, not a public email service.",
  DOMAIN_TAKEN: "Another organisation has already verified this domain.",
  TOO_MANY_DOMAINS: "An organisation can add up to 10 domains.",
  RECORD_NOT_FOUND: "The TXT record wasn't found. DNS changes can take up to an hour; check the record and try again.",
  DNS_UNAVAILABLE: "DNS couldn't be checked just now. Try again in a minute.",
  SECRET_REQUIRED: "Enter the client secret.",
  PROVIDER_REQUIRED: "Connect your identity provider first.",
  DOMAIN_REQUIRED: "Verify at least one domain first.",
  TEST_REQUIRED: "Sign in once with your company account to check the setup first.",
  OWNER_TWO_STEP: "Switch on two-step sign-in for your own account first.",
  ROLE_NOT_ALLOWED: "Choose a role without Owner, Admin or team management access.",
  FORBIDDEN: "Only an Owner can change how people sign in.",
  RATE_LIMITED: "Too many tries. Wait a minute and try again.",
  OFFLINE: "You're offline. Connect and try again.",
  FAILED: "That didn't work. Try again.",
};

export const ssoMessage = (code: string) => SSO_ERRORS[code] ?? SSO_ERRORS.FAILED!;

export const signedOutLine = (n: number) => (n === 1 ? "1 person was signed out." : `${n} people were signed out.`);

export interface ProviderOverview {
  kind: ProviderKind | null;
  protocol: Protocol | null;
  issuer: string;
  clientId: string;
  hasClientSecret: boolean;
  entryPoint: string;
  idpEntityId: string;
  usesMetadata: boolean;
  values: Record<string, string>;
  connected: boolean;
}

type Json = Record<string, unknown>;
const obj = (value: unknown): Json => (typeof value === "object" && value !== null ? (value as Json) : {});
const str = (value: unknown) => (typeof value === "string" ? value : "");
// Epoch milliseconds or ISO text: either way a test after the set-up must count.
const when = (value: unknown) => instantOf(value) || null;

export interface Domain {
  domain: string;
  verified: boolean;
  record: string;
}

/** The single sign-on overview as the page uses it; anything missing reads as not set up. */
export function readOverview(raw: Json) {
  const provider = raw.provider === null || raw.provider === undefined ? null : obj(raw.provider);
  const settings = obj(raw.settings);
  const domains: Domain[] = (Array.isArray(raw.domains) ? raw.domains : []).map((d) => {
    const each = obj(d);
    return { domain: str(each.domain), verified: each.status === "verified", record: str(each.record) };
  });
  // A kind or protocol this page doesn't know reads as none rather than breaking the card.
  const kind = (Object.hasOwn(PROVIDER_KINDS, str(settings.kind)) ? settings.kind : null) as ProviderKind | null;
  const protocol = (Object.hasOwn(PROTOCOL_LABELS, str(settings.protocol)) ? settings.protocol : null) as Protocol | null;
  const values = Object.fromEntries(Object.entries(obj(raw.values)).map(([key, value]) => [key, str(value)]));
  const providerView: ProviderOverview = {
    kind,
    protocol,
    issuer: str(provider?.issuer),
    clientId: str(provider?.clientId),
    hasClientSecret: provider?.hasClientSecret === true,
    entryPoint: str(provider?.entryPoint),
    idpEntityId: str(provider?.idpEntityId),
    usesMetadata: provider?.usesMetadata === true,
    values,
    connected: provider !== null && kind !== null,
  };
  const state: SsoState = {
    verifiedDomain: domains.some((d) => d.verified),
    provider: providerView.connected,
    configuredAt: when(settings.configuredAt),
    testedAt: when(settings.testedAt),
    ownerTwoStep: raw.ownerTwoStep === true,
  };
  return {
    domains,
    provider: providerView,
    state,
    enforce: settings.enforce === true,
    defaultRole: str(settings.defaultRole) || "Employee",
    testedBy: str(settings.testedBy),
    roles: (Array.isArray(raw.roles) ? raw.roles : []).map(String),
  };
}

export type Overview = ReturnType<typeof readOverview>;
