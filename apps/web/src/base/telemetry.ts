// Where the shell tells usage telemetry, conversion measurement, referral
// attribution and the consent module what happened. They are not built yet: every
// hook does nothing until they land behind these same calls.
export type ErrorSource = "operation" | "global" | "boundary" | "route" | "startup";

export function startTelemetry(): void {}

export function startConversionMeasurement(): void {}

export function startConsent(): void {}

export function consentCountryPack(_packId: string): void {}

export function recordPageView(_routeId: string): void {}

export function recordEvent(_event: string, _props: Record<string, string> = {}): void {}

export function recordError(_error: unknown, _code: string, _source: ErrorSource): void {}

export function recordReferral(_code: string, _kind: "supplier" | "link"): void {}
