// The record form's values: what each input starts from, the checks made before
// anything is sent (each error "label: phrase"), what is sent, and a new record's id.
import type { Field, TextPattern } from "@/ext-common/manifest";
import { fieldLabel } from "@/ext-common/words";

export type LineValues = Record<string, FormValue>;
export type FormValue = string | boolean | LineValues[];
export type FormValues = Record<string, FormValue>;

export const MAX_LINES = 500;
export const MAX_ATTACHMENT_BYTES = 1_572_864;
const TEXT_MAX = 2_000;
const LONGTEXT_MAX = 20_000;
/** What the engine shows of a masked detail: sent back unchanged, it is not checked again. */
export const MASK = "•••";

export function textLimit(field: Field): number {
  const limit = field.type === "longtext" ? LONGTEXT_MAX : TEXT_MAX;
  return field.max !== undefined ? Math.min(field.max, limit) : limit;
}

function groupThousands(digits: string): string {
  return digits.replace(/\B(?=(\d{3})+(?!\d))/g, ",");
}

/** A typed amount written back on leaving the field: thousands separators and two decimals. */
export function tidyMoneyText(text: string): string {
  const match = /^(-?)(\d+)(?:\.(\d{0,2}))?$/.exec(text.replace(/[\s,]/g, ""));
  if (!match) return text;
  const whole = match[2]!.replace(/^0+(?=\d)/, "");
  return `${match[1]}${groupThousands(whole)}.${(match[3] ?? "").padEnd(2, "0")}`;
}

/** A stored value as its input starts. */
export function inputValue(field: Field, stored: unknown): FormValue {
  if (field.type === "boolean") return stored === true;
  if (field.type === "lines") {
    const lines = Array.isArray(stored) ? (stored as Record<string, unknown>[]) : [];
    return lines.map((line) => Object.fromEntries((field.fields ?? []).map((sub) => [sub.key, inputValue(sub, line?.[sub.key])])));
  }
  if (stored === null || stored === undefined) return "";
  const text = typeof stored === "string" ? stored : String(stored);
  return field.type === "money" ? tidyMoneyText(text) : text;
}

export function emptyLine(field: Field): LineValues {
  return Object.fromEntries((field.fields ?? []).map((sub) => [sub.key, inputValue(sub, undefined)]));
}

const PATTERNS: Record<TextPattern, (text: string) => boolean> = {
  phone_ke: (text) => ["+254", "254", "0"].some((prefix) => text.startsWith(prefix) && /^[71]\d{8}$/.test(text.slice(prefix.length))),
  kra_pin: (text) => /^[PA]\d{9}[A-Z]$/.test(text),
  email: (text) => {
    const at = text.indexOf("@");
    if (at <= 0) return false;
    const domain = text.slice(at + 1);
    return domain.includes(".") && !domain.startsWith(".") && !domain.endsWith(".") && !domain.includes("@");
  },
  plate_ke: (text) => /^[A-Z][A-Z0-9]{4,9}$/.test(text) && /\d/.test(text),
};

export function patternMatches(pattern: TextPattern, text: string): boolean {
  return PATTERNS[pattern](text.replace(/\s/g, ""));
}

/** A decimal typed with separators, sent with exactly `decimals` places; null when it does not read. */
export function decimalText(text: string, decimals: number): string | null {
  const match = /^(-?)(\d+)(?:\.(\d+))?$/.exec(text.replace(/[\s,]/g, ""));
  if (!match || (match[3] ?? "").length > decimals) return null;
  const whole = match[2]!.replace(/^0+(?=\d)/, "");
  if (whole.length > 15) return null;
  const fraction = (match[3] ?? "").padEnd(decimals, "0");
  const sign = match[1] && /[1-9]/.test(whole + fraction) ? "-" : "";
  return decimals === 0 ? `${sign}${whole}` : `${sign}${whole}.${fraction}`;
}

type Checked = { ok: true; value: unknown } | { ok: false; error: string };

const refuse = (field: Field, phrase: string): Checked => ({ ok: false, error: `${fieldLabel(field)}: ${phrase}` });
/** `value` undefined: left out of what is sent. */
const pass = (value: unknown): Checked => ({ ok: true, value });

function isEmpty(value: FormValue): boolean {
  return (typeof value === "string" && value.trim() === "") || (Array.isArray(value) && value.length === 0);
}

function checkLines(field: Field, lines: LineValues[]): Checked {
  const checked: Record<string, unknown>[] = [];
  for (const line of lines) {
    const out: Record<string, unknown> = {};
    for (const sub of field.fields ?? []) {
      const result = checkFieldValue(sub, line[sub.key] ?? "");
      if (!result.ok) return { ok: false, error: `${fieldLabel(field)}: ${result.error}` };
      if (result.value !== undefined) out[sub.key] = result.value;
    }
    checked.push(out);
  }
  return pass(checked);
}

/** One field's value checked as the engine will check it, in the form it is sent. */
export function checkFieldValue(field: Field, value: FormValue): Checked {
  if (field.type === "boolean") return pass(value === true);
  if (isEmpty(value)) return field.required ? refuse(field, "fill this in") : pass(undefined);
  if (field.type === "lines") return checkLines(field, value as LineValues[]);
  const text = (value as string).trim();
  switch (field.type) {
    case "number": {
      const digits = text.replace(/[\s,]/g, "");
      return /^-?\d{1,15}$/.test(digits) ? pass(Number(digits)) : refuse(field, "enter a whole number");
    }
    case "money": {
      const sent = decimalText(text, 2);
      return sent !== null ? pass(sent) : refuse(field, "enter an amount like 1,500.50");
    }
    case "quantity": {
      const scale = Math.min(Math.max(field.scale ?? 0, 0), 3);
      const sent = decimalText(text, scale);
      return sent !== null ? pass(sent) : refuse(field, `enter a quantity with at most ${scale} decimals`);
    }
    case "date":
      return /^\d{4}-\d{2}-\d{2}$/.test(text) ? pass(text) : refuse(field, "choose a date");
    case "text":
    case "longtext": {
      if (text.startsWith(MASK)) return pass(text);
      const limit = textLimit(field);
      if ([...text].length > limit) return refuse(field, `at most ${limit} characters`);
      if (field.pattern && !patternMatches(field.pattern, text)) return refuse(field, "check the format");
      return pass(text);
    }
    default:
      return pass(text);
  }
}

// Amounts compare by their value: the engine answers 1.5 where the form sends 1.50.
function canonical(value: unknown): string {
  return JSON.stringify(value, (_, each: unknown) =>
    typeof each === "string" && /^-?\d+\.\d+$/.test(each) ? each.replace(/\.?0+$/, "") : each,
  );
}

export type FormCheck = { ok: true; fields: Record<string, unknown> } | { ok: false; error: string; field?: string };

/**
 * The fields to send: every filled field of a new record, or for an edit only those whose
 * value differs from the stored one (a cleared field goes as null, so the engine drops it).
 */
export function fieldsToSend(fields: readonly Field[], values: FormValues, stored?: Record<string, unknown>): FormCheck {
  const out: Record<string, unknown> = {};
  for (const field of fields) {
    const result = checkFieldValue(field, values[field.key] ?? inputValue(field, undefined));
    if (!result.ok) return { ok: false, error: result.error, field: field.key };
    if (!stored) {
      if (result.value !== undefined) out[field.key] = result.value;
      continue;
    }
    // An unset switch reads as off, so leaving it off changes nothing.
    const before = field.type === "boolean" ? (stored[field.key] ?? false) : stored[field.key];
    if (result.value === undefined) {
      if (before !== undefined && before !== null) out[field.key] = null;
    } else if (canonical(result.value) !== canonical(before ?? null)) {
      out[field.key] = result.value;
    }
  }
  return { ok: true, fields: out };
}

/** The field an error names: the one whose label it begins with. */
export function errorField(fields: readonly Field[], error: string): string | undefined {
  return fields.find((field) => error.startsWith(`${fieldLabel(field)}: `))?.key;
}

const CROCKFORD = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";

/** A ULID: 10 characters of the time in milliseconds, then 16 random ones. */
export function newUlid(now = Date.now(), random: (count: number) => Uint8Array = (count) => crypto.getRandomValues(new Uint8Array(count))): string {
  let time = "";
  let rest = now;
  for (let i = 0; i < 10; i += 1) {
    time = CROCKFORD[rest % 32]! + time;
    rest = Math.floor(rest / 32);
  }
  const tail = [...random(16)].map((byte) => CROCKFORD[byte % 32]).join("");
  return time + tail;
}
