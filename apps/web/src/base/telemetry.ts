// Where the shell tells usage telemetry, conversion measurement, referral
// attribution and the consent module what happened. The consent module is not
// built yet: its hooks do nothing until it lands behind these same calls, and
// consent is read from the stored answer until then.
import { browserConversionDeps, measurementGranted, registrationEventId, reportConversion } from "./conversions";
import { browserUsageDeps, UsageTelemetry } from "./usage-telemetry";
import type { ErrorSource } from "./usage-rules";

export type { ErrorSource } from "./usage-rules";
export { setKnownErrorCodes } from "./usage-rules";

// Events recorded before the boot starts telemetry wait in memory for it.
let usage: UsageTelemetry | null = null;
let insideDesktop = false;

function telemetry(): UsageTelemetry | null {
  if (usage === null && typeof window !== "undefined" && typeof localStorage !== "undefined") {
    usage = new UsageTelemetry(browserUsageDeps(() => insideDesktop));
  }
  return usage;
}

/**
 * Whether the page runs inside the desktop host, told before anything is
 * recorded: events recorded before the start carry their platform too.
 */
export function setTelemetryDesktop(desktop: boolean): void {
  insideDesktop = desktop;
}

/** Starts usage telemetry once per page; `desktop` inside the desktop host. */
export function startTelemetry(options: { desktop?: boolean } = {}): void {
  insideDesktop = options.desktop ?? insideDesktop;
  telemetry()?.start();
}

/** Switches usage telemetry off here and, through the stored mark, in every other window. */
export function switchOffTelemetry(): void {
  telemetry()?.switchOff();
}

export function telemetryEnabled(): boolean {
  return telemetry()?.enabled ?? false;
}

export function setTelemetryContext(countryPack: string, locale: string): void {
  telemetry()?.setContext(countryPack, locale);
}

export function startConsent(): void {}

/** Whether the user granted usage measurement; no stored answer is no consent. */
export function analyticsConsented(): boolean {
  if (typeof window === "undefined" || typeof localStorage === "undefined") return false;
  return measurementGranted({ storage: window.localStorage });
}

export function consentCountryPack(_packId: string): void {}

const PACK_CURRENCIES: Record<string, string> = { KE: "KES", ZA: "ZAR", NG: "NGN" };

/**
 * Reports the account's registration (the first sign-in that agreed to the
 * terms) once per install, only with measurement consent; `deviceId` is the
 * desktop's device identity, and without one nothing is reported.
 */
export async function recordRegistration(deviceId: string | null): Promise<void> {
  if (deviceId === null || typeof window === "undefined") return;
  try {
    const country = telemetry()?.country ?? "unknown";
    const eventId = await registrationEventId(deviceId);
    const report = { name: "CompleteRegistration", eventId, deviceId, country, currency: PACK_CURRENCIES[country] ?? "" } as const;
    await reportConversion(browserConversionDeps(), "registration", report);
  } catch {
    // Measurement never gets in the way of signing in.
  }
}

export function recordPageView(routeId: string): void {
  telemetry()?.pageView(routeId);
}

export function recordEvent(event: string, props: Record<string, string> = {}): void {
  telemetry()?.record(event, props);
}

export function recordError(error: unknown, code: string, source: ErrorSource): void {
  telemetry()?.recordError(error, code, source);
}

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
