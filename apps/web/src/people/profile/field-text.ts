// How a member of the employee record reads on the profile: dates and money in the
// book's locale, words for the record's codes, lists one entry a line.
import type { PeopleFormat } from "../people-format";
import type { Dependant, PaymentMethod, PayrollItem, RelatedPerson } from "../people-types";
import { WORDS } from "../people-words";

const DATE = /^\d{4}-\d{2}-\d{2}$/;
const MONEY_KEYS = new Set(["basicPay"]);

function paymentText(method: PaymentMethod): string {
  if (method.kind === "mpesa") return `${WORDS.paymentMethods.mpesa} ${method.number}`;
  if (method.kind === "bank") return [method.bank, method.branch, method.account, method.accountName].filter(Boolean).join(" · ");
  return WORDS.paymentMethods.cash;
}

/** The names of the people a record may point at (its manager), by id. */
export type PeopleNames = ReadonlyMap<string, string>;

/** The lines a value reads as; an empty list when nothing is recorded. */
export function fieldLines(key: string, value: unknown, format: PeopleFormat, names: PeopleNames = new Map()): string[] {
  if (value === null || value === undefined || value === "") return [];
  if (typeof value === "boolean") return [value ? WORDS.yes : WORDS.no];
  if (typeof value === "number") return [MONEY_KEYS.has(key) ? format.money(value) : value.toLocaleString("en")];
  if (typeof value === "string") {
    if (key === "managerId") return [names.get(value) ?? value];
    if (key === "frequency" && value in WORDS.frequencies) return [WORDS.frequencies[value as keyof typeof WORDS.frequencies]];
    if (key === "employmentType" && value in WORDS.employmentTypes) return [WORDS.employmentTypes[value as keyof typeof WORDS.employmentTypes]];
    return [DATE.test(value) ? format.day(value) : value];
  }
  if (Array.isArray(value)) {
    if (key === "nextOfKin") return (value as RelatedPerson[]).map((kin) => [kin.name, kin.relationship, kin.phone].filter(Boolean).join(" · "));
    if (key === "dependants")
      return (value as Dependant[]).map((d) =>
        [d.name, d.relationship, DATE.test(d.dateOfBirth) ? format.day(d.dateOfBirth) : d.dateOfBirth, ...d.beneficiaryFor.map((b) => WORDS.beneficiaries[b] ?? b)].filter(Boolean).join(" · "),
      );
    if (key === "recurringItems") return (value as PayrollItem[]).map((item) => `${item.definition.name} · ${format.money(item.rate)}`);
    if (key === "workPattern") return [(value as number[]).map((day) => WORDS.weekdays[day - 1] ?? String(day)).join(", ")];
    return value.map((entry) => (typeof entry === "string" ? entry : JSON.stringify(entry)));
  }
  if (typeof value === "object") {
    if (key === "paymentMethod" && typeof (value as { kind?: unknown }).kind === "string") return [paymentText(value as PaymentMethod)];
    if (key === "workPermit") {
      const permit = value as { number?: string; class?: string; expiresOn?: string };
      return [[permit.number, permit.class, permit.expiresOn && WORDS.expires(format.day(permit.expiresOn))].filter(Boolean).join(" · ")];
    }
    return Object.entries(value as Record<string, unknown>).map(([name, entry]) => `${name}: ${String(entry)}`);
  }
  return [String(value)];
}

/** A revealed value as the engine gives it back, in the same words as a shown one. */
export function revealedLines(key: string, text: string, format: PeopleFormat): string[] {
  if (MONEY_KEYS.has(key) && /^-?\d+$/.test(text)) return [format.money(Number(text))];
  if (text.startsWith("{") || text.startsWith("[")) {
    try {
      return fieldLines(key, JSON.parse(text), format);
    } catch {
      return [text];
    }
  }
  return fieldLines(key, text, format);
}
