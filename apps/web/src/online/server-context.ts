// What the sign-in and sign-up requests tell the web service about where the
// user comes from: the country of the open book, when the terms were accepted,
// the measurement consent and, only with consent, the campaign identifiers of
// the address.

export type ServiceCountry = "ke" | "za" | "ng";

export interface ServerContext {
  country: ServiceCountry;
  termsAcceptedAt?: string;
  consent: string;
  page: string;
  clickIds?: Record<string, string>;
  browserIds?: Record<string, string>;
  externalId?: string;
  rewardToken?: string;
  referralCode?: string;
}

export interface BookStatusView {
  ready?: boolean;
  lockedByOtherTab?: boolean;
  error?: unknown;
  company?: { packId?: unknown } | null;
}

export interface ServerContextInput {
  /** The open book's status; a failed read counts as no pack. */
  readStatus: () => Promise<BookStatusView | null>;
  consent: string;
  termsAcceptedAt?: string | null;
  href: string;
}

// Address parameters the campaign links carry.
const CLICK_ID_PARAMS = ["gclid", "gbraid", "wbraid", "fbclid", "ttclid", "msclkid"];
const BROWSER_ID_PARAMS = ["fbp", "fbc"];
const MAX_PARAM_CHARS = 512;

function countryOf(status: BookStatusView | null): ServiceCountry {
  const usable = status !== null && status.ready !== false && status.lockedByOtherTab !== true && !status.error;
  const pack = usable ? status?.company?.packId : undefined;
  return pack === "za" || pack === "ng" ? pack : "ke";
}

function picked(params: URLSearchParams, names: string[]): Record<string, string> | undefined {
  const found: Record<string, string> = {};
  for (const name of names) {
    const value = params.get(name);
    if (value && value.length <= MAX_PARAM_CHARS) found[name] = value;
  }
  return Object.keys(found).length > 0 ? found : undefined;
}

function param(params: URLSearchParams, name: string): string | undefined {
  const value = params.get(name);
  return value && value.length <= MAX_PARAM_CHARS ? value : undefined;
}

export async function serverContext(input: ServerContextInput): Promise<ServerContext> {
  let status: BookStatusView | null;
  try {
    status = await input.readStatus();
  } catch {
    status = null;
  }
  const context: ServerContext = { country: countryOf(status), consent: input.consent, page: input.href };
  if (input.termsAcceptedAt) context.termsAcceptedAt = input.termsAcceptedAt;
  if (input.consent !== "granted") return context;
  let params: URLSearchParams;
  try {
    params = new URL(input.href).searchParams;
  } catch {
    return context;
  }
  const clickIds = picked(params, CLICK_ID_PARAMS);
  const browserIds = picked(params, BROWSER_ID_PARAMS);
  const externalId = param(params, "eid");
  const rewardToken = param(params, "rt");
  const referralCode = param(params, "ref");
  if (clickIds) context.clickIds = clickIds;
  if (browserIds) context.browserIds = browserIds;
  if (externalId) context.externalId = externalId;
  if (rewardToken) context.rewardToken = rewardToken;
  if (referralCode) context.referralCode = referralCode;
  return context;
}
