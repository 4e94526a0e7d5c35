// Where the shell tells usage telemetry, conversion measurement, referral
// attribution and the consent module what happened. They are not built yet: every
// hook does nothing until they land behind these same calls.
export type ErrorSource = "operation" | "global" | "boundary" | "route" | "startup";

export function startTelemetry(): void {}

export function startConversionMeasurement(): void {}

export function startConsent(): void {}

/**
 * Whether the user granted usage measurement. Until the consent module answers
 * it is not granted, so nothing that waits on it is sent.
 */
export function analyticsConsented(): boolean {
  return false;
}

export function consentCountryPack(_packId: string): void {}

export function recordPageView(_routeId: string): void {}

export function recordEvent(_event: string, _props: Record<string, string> = {}): void {}

export function recordError(_error: unknown, _code: string, _source: ErrorSource): void {}

export type ReferralKind = "supplier" | "link";

export interface ReferralStore {
  record: (code: string, kind: ReferralKind) => void;
  /** The kind of the code this device still keeps, or null. */
  kind: () => ReferralKind | null;
}

const KEEP_NO_REFERRAL: ReferralStore = { record: () => {}, kind: () => null };
let referralStore: ReferralStore = KEEP_NO_REFERRAL;

/** Where referral codes are kept: the rewards part hands its store down at boot. */
export function setReferralStore(store: ReferralStore | null): void {
  referralStore = store ?? KEEP_NO_REFERRAL;
}

export function recordReferral(code: string, kind: ReferralKind): void {
  referralStore.record(code, kind);
}

export function storedReferralKind(): ReferralKind | null {
  return referralStore.kind();
}
