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
