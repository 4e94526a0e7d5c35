// The leave screens' arithmetic and form rules: days in thousandths read and written
// as people type them, the leave type form to and from its record, the request form's
// input, and the month grid of who is away.
import { amountText, daysText } from "@/kit/days";
import type { Warning } from "../people-types";
import type { HolidaySource, LeaveAccrual, LeaveBalance, LeaveCalendarEntry, LeavePayTier, LeaveRequestInput, LeaveType, LeaveUnit } from "./leave-types";

const DAYS_TEXT = /^(-)?(\d*)(?:\.(\d{0,3}))?$/;

/** Typed days as thousandths: up to three decimals, an optional minus; anything else is null. */
export function parseDays(text: string): number | null {
  const match = DAYS_TEXT.exec(text.trim());
  if (!match || (!match[2] && !match[3])) return null;
  const value = Number(match[2] || "0") * 1000 + Number((match[3] ?? "").padEnd(3, "0"));
  if (!Number.isSafeInteger(value)) return null;
  return match[1] ? -value : value;
}

/**
 * A balance's unused days by when they expire, parted on `today`: those still ahead, and
 * those already expired, which stay in Available until HR forfeits, pays out or extends
 * them; with the expired total, which every screen showing Available says beside it.
 */
export function expiryOf(balance: LeaveBalance, today: string): { expiring: [string, number][]; expired: [string, number][]; expiredMilli: number } {
  const kept = balance.expiring.filter(([, milli]) => milli > 0);
  const expired = kept.filter(([date]) => date < today);
  return { expiring: kept.filter(([date]) => date >= today), expired, expiredMilli: expired.reduce((sum, [, milli]) => sum + milli, 0) };
}

export function payText(bps: number): string {
  if (bps >= 10_000) return "full pay";
  if (bps === 5_000) return "half pay";
  if (bps === 0) return "unpaid";
  return `${bps / 100}% pay`;
}

/** A type's pay tiers in one sentence: "7 days at full pay, then 7 days at half pay". */
export function tiersText(tiers: readonly LeavePayTier[], unit: LeaveUnit): string {
  return tiers.map((tier) => `${amountText(tier.daysMilli, unit)} at ${payText(tier.payBps)}`).join(", then ");
}

/** A warning the person may go past only with a note. */
export function noteNeeded(warnings: readonly Warning[]): boolean {
  return warnings.some((warning) => warning.overridable);
}

export interface LeaveForm {
  employeeId: string;
  typeId: string;
  startDate: string;
  endDate: string;
  halfStart: boolean;
  halfEnd: boolean;
  reason: string;
  /** The stored certificate, "" while none is attached. */
  attachmentId: string;
  expectedReturnDate: string;
  overrideNote: string;
}

export function blankLeaveForm(today: string, employeeId = ""): LeaveForm {
  return { employeeId, typeId: "", startDate: today, endDate: today, halfStart: false, halfEnd: false, reason: "", attachmentId: "", expectedReturnDate: "", overrideNote: "" };
}

/** A type that needs a certificate asks for it on the form, with the day the person expects to be back. */
export const asksForCertificate = (type: LeaveType | undefined) => type?.requiresDocument === true;

/** The form as the engine takes it, or null while it cannot be counted yet. */
export function leaveInput(form: LeaveForm, withEmployee: boolean): LeaveRequestInput | null {
  if (!form.typeId || !form.startDate || !form.endDate || form.endDate < form.startDate) return null;
  if (withEmployee && !form.employeeId) return null;
  const note = form.overrideNote.trim();
  const input: LeaveRequestInput = {
    typeId: form.typeId,
    startDate: form.startDate,
    endDate: form.endDate,
    halfStart: form.halfStart,
    halfEnd: form.halfEnd,
    reason: form.reason.trim(),
    attachmentId: form.attachmentId || null,
    expectedReturnDate: form.expectedReturnDate || null,
    overrideNote: note || null,
  };
  return withEmployee ? { employeeId: form.employeeId, ...input } : input;
}

/** Whether a holiday was entered by the business; the pack's own can only be taken off. */
export const enteredHoliday = (source: HolidaySource) => source !== "pack";

// The leave type form: numbers as typed, tiers as rows of days and percent of pay.
export interface TierRow {
  days: string;
  payPercent: string;
}

export interface TypeForm {
  id: string | null;
  packKey: string | null;
  name: string;
  unit: LeaveUnit;
  entitlement: string;
  accrual: LeaveAccrual;
  tiers: TierRow[];
  eligibleAfterMonths: string;
  carryOverMax: string;
  expiryMonths: string;
  requiresDocument: boolean;
  minNoticeDays: string;
  statutoryMin: string;
  healthClass: boolean;
  pausesAccrual: boolean;
  showTypeToTeam: boolean;
  archived: boolean;
  overrideNote: string;
}

export function blankTypeForm(): TypeForm {
  return {
    id: null,
    packKey: null,
    name: "",
    unit: "working_days",
    entitlement: "0",
    accrual: "none",
    tiers: [],
    eligibleAfterMonths: "0",
    carryOverMax: "",
    expiryMonths: "",
    requiresDocument: false,
    minNoticeDays: "0",
    statutoryMin: "0",
    healthClass: false,
    pausesAccrual: false,
    showTypeToTeam: false,
    archived: false,
    overrideNote: "",
  };
}

const plainDays = (milli: number) => daysText(milli).replace(/,/g, "");

export function typeFormOf(type: LeaveType): TypeForm {
  return {
    id: type.id,
    packKey: type.packKey,
    name: type.name,
    unit: type.unit,
    entitlement: plainDays(type.entitlementMilli),
    accrual: type.accrual,
    tiers: type.payTiers.map((tier) => ({ days: plainDays(tier.daysMilli), payPercent: String(tier.payBps / 100) })),
    eligibleAfterMonths: String(type.eligibleAfterMonths),
    carryOverMax: type.carryOverMaxMilli === null ? "" : plainDays(type.carryOverMaxMilli),
    expiryMonths: type.expiryMonths === null ? "" : String(type.expiryMonths),
    requiresDocument: type.requiresDocument,
    minNoticeDays: String(type.minNoticeDays),
    statutoryMin: plainDays(type.statutoryMinMilli),
    healthClass: type.healthClass,
    pausesAccrual: type.pausesAccrual,
    showTypeToTeam: type.showTypeToTeam,
    archived: type.archived,
    overrideNote: "",
  };
}

export interface TypeFormWords {
  nameRequired: string;
  daysInvalid: string;
  wholeNumber: string;
  percentInvalid: string;
  noteRequired: string;
}

const wholeIn = (text: string, max: number) => /^\d{1,3}$/.test(text.trim()) && Number(text) <= max;
const daysIn = (text: string) => {
  const milli = parseDays(text);
  return milli !== null && milli >= 0 && milli <= 366_000;
};
const percentIn = (text: string) => /^\d{1,3}(\.\d{1,2})?$/.test(text.trim()) && Number(text) <= 100;

/** An entitlement under the legal floor goes ahead only with a note, as the engine rules. */
export function typeBelowFloor(form: TypeForm): boolean {
  const entitlement = parseDays(form.entitlement);
  const floor = parseDays(form.statutoryMin);
  return !form.archived && entitlement !== null && floor !== null && entitlement < floor;
}

export function checkTypeForm(form: TypeForm, words: TypeFormWords): Record<string, string> {
  const fields: Record<string, string> = {};
  if (!form.name.trim()) fields.name = words.nameRequired;
  for (const key of ["entitlement", "statutoryMin"] as const) if (!daysIn(form[key])) fields[key] = words.daysInvalid;
  if (form.carryOverMax.trim() && !daysIn(form.carryOverMax)) fields.carryOverMax = words.daysInvalid;
  if (!wholeIn(form.eligibleAfterMonths, 120)) fields.eligibleAfterMonths = words.wholeNumber;
  if (!wholeIn(form.minNoticeDays, 365)) fields.minNoticeDays = words.wholeNumber;
  if (form.expiryMonths.trim() && !wholeIn(form.expiryMonths, 120)) fields.expiryMonths = words.wholeNumber;
  form.tiers.forEach((tier, index) => {
    if (!daysIn(tier.days)) fields[`tiers[${index}].days`] = words.daysInvalid;
    if (!percentIn(tier.payPercent)) fields[`tiers[${index}].payPercent`] = words.percentInvalid;
  });
  if (typeBelowFloor(form) && !form.overrideNote.trim()) fields.overrideNote = words.noteRequired;
  return fields;
}

/** A listed type as the engine saves it: without what the list adds from the country pack. */
export function typeRecordOf(type: LeaveType): LeaveType {
  const { statutory: _listedOnly, ...record } = type;
  return record;
}

/** The checked form as the engine's leave type record. */
export function typeInputOf(form: TypeForm): LeaveType {
  const days = (text: string) => parseDays(text) ?? 0;
  const note = form.overrideNote.trim();
  return {
    id: form.id,
    packKey: form.packKey,
    name: form.name.trim(),
    unit: form.unit,
    entitlementMilli: days(form.entitlement),
    accrual: form.accrual,
    payTiers: form.tiers.map((tier) => ({ daysMilli: days(tier.days), payBps: Math.round(Number(tier.payPercent) * 100) })),
    eligibleAfterMonths: Number(form.eligibleAfterMonths),
    carryOverMaxMilli: form.carryOverMax.trim() ? days(form.carryOverMax) : null,
    expiryMonths: form.expiryMonths.trim() ? Number(form.expiryMonths) : null,
    requiresDocument: form.requiresDocument,
    minNoticeDays: Number(form.minNoticeDays),
    statutoryMinMilli: days(form.statutoryMin),
    healthClass: form.healthClass,
    pausesAccrual: form.pausesAccrual,
    showTypeToTeam: form.showTypeToTeam && !form.healthClass,
    archived: form.archived,
    ...(note ? { overrideNote: note } : {}),
  };
}

// The month of the calendar, "YYYY-MM".
export function monthOf(date: string): string {
  return date.slice(0, 7);
}

export function shiftMonth(month: string, by: number): string {
  const [year, mon] = month.split("-").map(Number) as [number, number];
  const index = year * 12 + (mon - 1) + by;
  return `${String(Math.floor(index / 12)).padStart(4, "0")}-${String((index % 12) + 1).padStart(2, "0")}`;
}

export function monthDates(month: string): string[] {
  const [year, mon] = month.split("-").map(Number) as [number, number];
  const count = new Date(Date.UTC(year, mon, 0)).getUTCDate();
  return Array.from({ length: count }, (_, day) => `${month}-${String(day + 1).padStart(2, "0")}`);
}

export interface AwayRow {
  employeeId: string;
  name: string;
  spans: { startDate: string; endDate: string; label: string }[];
}

/** The calendar's stretches of leave, one row per person in the order they first appear. */
export function awayRows(entries: readonly LeaveCalendarEntry[]): AwayRow[] {
  const rows = new Map<string, AwayRow>();
  for (const entry of entries) {
    const row = rows.get(entry.employee.id) ?? { employeeId: entry.employee.id, name: entry.employee.name, spans: [] };
    row.spans.push({ startDate: entry.startDate, endDate: entry.endDate, label: entry.label });
    rows.set(entry.employee.id, row);
  }
  return [...rows.values()];
}

/** What the person is away for on the date, or null. */
export function awayOn(row: AwayRow, date: string): string | null {
  return row.spans.find((span) => span.startDate <= date && date <= span.endDate)?.label ?? null;
}
