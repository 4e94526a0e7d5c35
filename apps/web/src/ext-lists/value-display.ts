// A record's field values as the list and the drawer show them.
import { moneyText, groupedDecimal } from "@/ext-common/amounts";
import type { Field } from "@/ext-common/manifest";
import { linkTargetName } from "@/ext-common/words";
import { formatLongDate } from "@/kit/format";

export const EMPTY = "—";

export interface DisplayContext {
  symbol: string;
  locale: string;
  /** The label of a linked record, where its list has been read. */
  linkLabel: (target: string, id: string) => string | undefined;
}

function blank(value: unknown): boolean {
  return value === null || value === undefined || value === "" || (Array.isArray(value) && value.length === 0);
}

export function displayValue(field: Field, value: unknown, context: DisplayContext): string {
  if (blank(value)) return EMPTY;
  const text = typeof value === "string" ? value : typeof value === "number" ? String(value) : "";
  switch (field.type) {
    case "money":
      return moneyText(text, context.symbol);
    case "number":
    case "quantity":
      return groupedDecimal(text) ?? text;
    case "date":
      return /^\d{4}-\d{2}-\d{2}$/.test(text) ? formatLongDate(text, context.locale) : text;
    case "boolean":
      return value === true ? "Yes" : "No";
    case "choice":
      return field.options?.find((option) => option.value === text)?.label ?? text;
    case "link":
      return context.linkLabel(field.to ?? "", text) ?? linkTargetName(field.to ?? "");
    case "attachment":
      return "Photo or file";
    case "lines":
      return Array.isArray(value) ? String(value.length) : EMPTY;
    default:
      return typeof value === "string" ? value : JSON.stringify(value);
  }
}
