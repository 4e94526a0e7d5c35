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

// Short words of the pack that read as letters.
const LETTERS = new Set(["nssf", "shif", "ahl", "paye", "wiba", "kra", "cba", "doshs"]);
const UNIT = /(Milli|Bps)$/;

// "carryOverMaxMilli" as "carry over max", "nssf" as "NSSF".
function keyWords(key: string): string {
  return key
    .replace(UNIT, "")
    .replace(/([a-z0-9])([A-Z])/g, "$1 $2")
    .toLowerCase()
    .split(" ")
    .map((word) => (LETTERS.has(word) ? word.toUpperCase() : word))
    .join(" ");
}

function sentenceCase(text: string): string {
  return text.charAt(0).toUpperCase() + text.slice(1);
}

// A list item by its own name, where it has one (the annual leave type, New Year's Day),
// else by the key it stands for ("probation.maxMonths" as "probation max months").
function itemName(item: unknown, index: number): string {
  if (item !== null && typeof item === "object") {
    const fields = item as Record<string, unknown>;
    for (const key of ["name", "title"]) {
      const name = fields[key];
      if (typeof name === "string" && name.trim() !== "") return name;
    }
    for (const key of ["key", "item", "packKey", "code"]) {
      const name = fields[key];
      if (typeof name === "string" && name.trim() !== "") return name.split(/[._]/).map(keyWords).join(" ");
    }
  }
  return `number ${index + 1}`;
}

// What a default holds as people read it: thousandths as the count, basis points as a
// percentage, yes or no, a list by its items.
function valueWords(path: readonly string[], value: unknown): string {
  if (typeof value === "boolean") return value ? "yes" : "no";
  if (Array.isArray(value)) return value.map((item) => valueWords(path, item)).join(", ");
  if (typeof value === "number") {
    if (path.some((step) => step.endsWith("Milli"))) return String(value / 1000);
    if (path.some((step) => step.endsWith("Bps"))) return `${value / 100}%`;
    return String(value);
  }
  return typeof value === "string" ? value : JSON.stringify(value);
}

/** A default of the pack by its place in words: "Holidays › Fixed › New Year › Month day". */
export function packFieldWords(pack: unknown, field: string): string {
  const path = field.split(".");
  const steps: string[] = [];
  let node: unknown = pack;
  for (const step of path) {
    // A place in a list, whether or not this pack has the list.
    const index = /^\d+$/.test(step) ? Number(step) : null;
    const next = node !== null && typeof node === "object" ? (node as Record<string, unknown>)[step] : undefined;
    steps.push(sentenceCase(index === null ? keyWords(step) : itemName(next, index)));
    node = next;
  }
  return steps.join(" › ");
}

/** Every default of the pack's JSON form an override may name, with what it holds now, in
 * words: leaf values only (never a research flag), the value the place the engine reads
 * (overtimeBps.weekday, leaveTypes.0.entitlementMilli). */
export function packFieldOptions(pack: unknown): { value: string; label: string }[] {
  const out: { value: string; label: string }[] = [];
  const walk = (node: unknown, path: string[]) => {
    if (Array.isArray(node) && node.every((item) => item === null || typeof item !== "object")) {
      // A list of plain values is one default.
      if (path.length > 0) out.push({ value: path.join("."), label: `${packFieldWords(pack, path.join("."))}: ${valueWords(path, node)}` });
    } else if (Array.isArray(node)) {
      node.forEach((item, index) => walk(item, [...path, String(index)]));
    } else if (node !== null && typeof node === "object") {
      for (const [key, value] of Object.entries(node)) {
        if (!key.toLowerCase().includes("verified")) walk(value, [...path, key]);
      }
    } else if (path.length > 0) {
      const field = path.join(".");
      out.push({ value: field, label: `${packFieldWords(pack, field)}: ${valueWords(path, node)}` });
    }
  };
  walk(pack, []);
  return out;
}

/** A refusal of the engine's that names a default by its place, naming it in words instead. */
export function refusalInWords(message: string, pack: unknown): string {
  return message.replace(/^(The country default override )"(.*?)"/, (_whole, lead: string, field: string) => `${lead}"${packFieldWords(pack, field)}"`);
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
