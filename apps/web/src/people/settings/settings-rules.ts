// The HR settings as the form holds them and back: rest days as seven switches, hours
// and counts as typed text, the leave year as calendar or a start date.
import type { HrSettings } from "../people-types";
import { WORDS } from "../people-words";

export interface SettingsForm {
  rest: boolean[];
  weeklyHours: string;
  leaveYearMode: "calendar" | "date";
  leaveYearStart: string;
  dayRateDivisor: string;
  deductionDayBasis: HrSettings["deductionDayBasis"];
  leavePayBasis: HrSettings["leavePayBasis"];
  severanceBasis: HrSettings["severanceBasis"];
  accrualPauseAfterDays: string;
  retirementAge: string;
  approvalEscalationDays: string;
  anniversariesOnHome: boolean;
  retentionYears: string;
  packOverrides: HrSettings["packOverrides"];
  /** A policy id, or LATEST_NOTICE for none named: self-service then shows the latest issued notice. */
  privacyNoticePolicyId: string;
}

export const LATEST_NOTICE = "latest";

const COUNTS = ["dayRateDivisor", "accrualPauseAfterDays", "retirementAge", "approvalEscalationDays", "retentionYears"] as const;
const WHOLE = /^\d{1,9}$/;
const HOURS = /^\d{1,3}(\.\d{1,3})?$/;

export function settingsForm(settings: HrSettings): SettingsForm {
  return {
    rest: [1, 2, 3, 4, 5, 6, 7].map((day) => settings.workPattern.includes(day)),
    weeklyHours: String(settings.weeklyHoursMilli / 1000),
    leaveYearMode: settings.leaveYear === "calendar" ? "calendar" : "date",
    leaveYearStart: settings.leaveYear === "calendar" ? "" : settings.leaveYear,
    dayRateDivisor: String(settings.dayRateDivisor),
    deductionDayBasis: settings.deductionDayBasis,
    leavePayBasis: settings.leavePayBasis,
    severanceBasis: settings.severanceBasis,
    accrualPauseAfterDays: String(settings.accrualPauseAfterDays),
    retirementAge: String(settings.retirementAge),
    approvalEscalationDays: String(settings.approvalEscalationDays),
    anniversariesOnHome: settings.anniversariesOnHome,
    retentionYears: String(settings.retentionYears),
    packOverrides: settings.packOverrides,
    privacyNoticePolicyId: settings.privacyNoticePolicyId ?? LATEST_NOTICE,
  };
}

/** What would not read as settings at all; the ranges are the engine's to refuse. */
export function checkSettingsForm(form: SettingsForm): Record<string, string> {
  const errors: Record<string, string> = {};
  if (!HOURS.test(form.weeklyHours.trim())) errors.weeklyHours = WORDS.wholeNumber;
  for (const key of COUNTS) if (!WHOLE.test(form[key].trim())) errors[key] = WORDS.wholeNumber;
  return errors;
}

/** A departure's value as typed: JSON where it reads as JSON (a number, true, a list), else the text itself. */
export function overrideValue(text: string): unknown {
  const trimmed = text.trim();
  try {
    return JSON.parse(trimmed);
  } catch {
    return trimmed;
  }
}

export function settingsOf(form: SettingsForm): HrSettings {
  return {
    workPattern: form.rest.flatMap((rest, index) => (rest ? [index + 1] : [])),
    weeklyHoursMilli: Math.round(Number(form.weeklyHours.trim()) * 1000),
    leaveYear: form.leaveYearMode === "calendar" ? "calendar" : form.leaveYearStart.trim(),
    dayRateDivisor: Number(form.dayRateDivisor.trim()),
    deductionDayBasis: form.deductionDayBasis,
    leavePayBasis: form.leavePayBasis,
    severanceBasis: form.severanceBasis,
    accrualPauseAfterDays: Number(form.accrualPauseAfterDays.trim()),
    retirementAge: Number(form.retirementAge.trim()),
    approvalEscalationDays: Number(form.approvalEscalationDays.trim()),
    anniversariesOnHome: form.anniversariesOnHome,
    retentionYears: Number(form.retentionYears.trim()),
    privacyNoticePolicyId: form.privacyNoticePolicyId === LATEST_NOTICE ? null : form.privacyNoticePolicyId,
    packOverrides: form.packOverrides,
  };
}

/** The place every default of the pack's JSON form takes in an override, with what it
 * holds now, so the departure names one of them: leaf values only, joined by full stops
 * (overtimeBps.weekday, leaveTypes.0.entitlementMilli), a default of the list by its key. */
export function packFieldOptions(pack: unknown): { value: string; label: string }[] {
  const out: { value: string; label: string }[] = [];
  const walk = (node: unknown, path: string[]) => {
    if (Array.isArray(node)) {
      node.forEach((item, index) => walk(item, [...path, String(index)]));
    } else if (node !== null && typeof node === "object") {
      for (const [key, value] of Object.entries(node)) {
        // A research flag is never the owner's to set.
        if (!key.toLowerCase().includes("verified")) walk(value, [...path, key]);
      }
    } else if (path.length > 0) {
      const field = path.join(".");
      // A default of the list reads by its own key: defaults.3.value is probation.maxMonths.
      const parent = path.length >= 2 ? lookup(pack, path.slice(0, -1)) : undefined;
      const named = parent && typeof parent === "object" && "key" in parent && path.at(-1) === "value" ? ` (${String((parent as { key: unknown }).key)})` : "";
      out.push({ value: field, label: `${field}${named} = ${JSON.stringify(node)}` });
    }
  };
  walk(pack, []);
  return out;
}

function lookup(node: unknown, path: readonly string[]): unknown {
  let at = node;
  for (const step of path) at = at !== null && typeof at === "object" ? (at as Record<string, unknown>)[step] : undefined;
  return at;
}

/** The override a refused save names ("The country default override "x" can't be used: …"),
 * by its field or its place in the list, so its row can be marked where it stands. */
export function refusedOverride(message: string, overrides: readonly { field: string }[]): number | null {
  const quoted = /^The country default override "(.*?)" can't be used/.exec(message);
  if (quoted) {
    const index = overrides.findIndex((item) => item.field === quoted[1]);
    return index >= 0 ? index : null;
  }
  const placed = /^The country default override number (\d+) can't be used/.exec(message);
  if (placed) {
    const index = Number(placed[1]) - 1;
    return index < overrides.length ? index : null;
  }
  return null;
}
